// Why an engine could not do its work, as a value: a file operation that failed (its DOS error,
// the operation and the file's name) or an internal error with the exit code and message the
// program ends with. The engines hand it back; the program decides, and EndWith is the end every
// program gives it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pc {

struct Failure {
  int code = 0;           // the DOS error of a file operation; the exit code of an internal error
  std::string operation;  // "open", "read", "write", ...; empty for an internal error
  std::string file;       // the host's name of the file, for the message
  std::string message;    // an internal error's message, its lines ending in CR LF

  bool Internal() const { return operation.empty(); }
  static Failure FileOperation(int code, std::string_view operation, std::string file) {
    return Failure{code, std::string(operation), std::move(file), {}};
  }
  static Failure InternalError(int exitCode, std::string message) {
    return Failure{exitCode, {}, {}, std::move(message)};
  }
  friend bool operator==(const Failure&, const Failure&) = default;
};

// The end of the program for a failure: the run-time error of a file operation ("Runtime error N
// during <operation> of <file>", exit code N) or the internal error's message and exit code,
// through ProgramExit.
[[noreturn]] void EndWith(const Failure& failure);

// What an engine calls with its failure before it gives the operation up; a program passes EndWith.
using FailureHandler = std::function<void(const Failure&)>;

}  // namespace pc
