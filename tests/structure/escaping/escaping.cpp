// Not compiled: the input of the test structure.include_out_of_a_module_fails,
// a module file that reaches another module around its view.
#include "render/scene.h"
#include "../demo/frame_parameters.h"
#include <render/../demo/effects.h>
#include "render/..hidden.h"
