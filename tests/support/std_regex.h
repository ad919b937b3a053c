// Regular-expression matchers of one syntax on every system. GoogleTest's own
// (ContainsRegex, MatchesRegex, a death test's pattern) are POSIX extended
// expressions on Linux but its "simple" expressions on Windows, which have no
// [...], (...), | or {n}; these use std::regex (ECMAScript) on both. As there,
// "." matches no newline.
#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>

MATCHER_P(ContainsStdRegexMatcher, pattern, "contains regular expression \"" + std::string(pattern) + "\"")
{
    return std::regex_search(std::string(arg), std::regex(pattern));
}

MATCHER_P(MatchesStdRegexMatcher, pattern, "matches regular expression \"" + std::string(pattern) + "\"")
{
    return std::regex_match(std::string(arg), std::regex(pattern));
}

// As a death test's third argument too: EXPECT_EXIT(statement, predicate, ContainsStdRegex("...")).
inline ::testing::Matcher<const std::string&> ContainsStdRegex(const std::string& pattern)
{
    return ContainsStdRegexMatcher(pattern);
}

inline ::testing::Matcher<const std::string&> MatchesStdRegex(const std::string& pattern)
{
    return MatchesStdRegexMatcher(pattern);
}
