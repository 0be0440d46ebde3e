#pragma once
// The outcome of a reader or writer: whether it worked and, when it did not, why.
// A failure always carries its reason, in words a developer can act on; a success
// carries none. Where a unit has a result value of its own (a flag, a count, a code),
// that value stays what the caller reads, and a Result beside it holds the reason.

#include <string>
#include <utility>

struct [[nodiscard]] Result {
    bool ok = false;
    std::string error;  // empty when ok
    explicit operator bool() const { return ok; }

    static Result Success() { return {true, {}}; }
    static Result Failure(std::string why) { return {false, std::move(why)}; }
};
