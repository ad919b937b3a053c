/*
 * Keeps matrices exactly as pushed, without multiplying them by the one below, so combining nested
 * transformations is up to the caller. pop can remove the initial identity too.
 */
#include "render/matrix_stack.h"

#include "core/log.h"

MatrixStack::MatrixStack()
    : stack{glm::mat4(1.0f)}
{
}

void MatrixStack::push(const glm::mat4& matrix)
{
    stack.push_back(matrix);
}

glm::mat4 MatrixStack::pop()
{
    if (stack.empty())
        globalLog->error("Trying to pop from an empty matrix stack!");
    glm::mat4 top = stack.back();
    stack.pop_back();
    return top;
}

glm::mat4 MatrixStack::top() const
{
    if (stack.empty())
        globalLog->error("Trying to read top of an empty matrix stack!");
    return stack.back();
}
