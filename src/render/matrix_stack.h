// A small stack of 4 x 4 matrices for building nested transformations.
#pragma once

#include <glm/mat4x4.hpp>

#include <deque>

class MatrixStack {
public:
    // Starts with one identity matrix.
    MatrixStack();

    void push(const glm::mat4& matrix);
    // A copy of the top matrix, removed from the stack; fatal on an empty stack.
    glm::mat4 pop();
    // A copy of the top matrix; fatal on an empty stack.
    glm::mat4 top() const;
    std::size_t size() const { return stack.size(); }

private:
    std::deque<glm::mat4> stack;
};
