// Exception classes shared by the container and both programs.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace plat {

// The text shown for an allocation failure.
inline constexpr char SOutOfMemory[] = "Out of memory";

// The text of the exception being handled: SOutOfMemory for an allocation
// failure, the message of a std::exception, unknown for anything else. Only
// inside a catch block.
inline std::string CurrentExceptionText(const std::string& unknown) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return SOutOfMemory;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

// Base of every exception the programs raise themselves; carries its text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

// A file to be read that another program holds for writing.
class EFileLocked : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

// Raised for a wrong argument, such as a list index out of range.
class EListError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
// A write the system refused: the file, then the system's reason.
inline constexpr const char* SFWriteError = "Stream write error in \"%s\":\r\n%s";
inline constexpr const char* SFOpenError = "Unable to open file \"%s\"";
inline constexpr const char* SFCreateError = "Unable to create file \"%s\"";
inline constexpr const char* SFileLocked =
    "Unable to open file \"%s\": another program is writing it. Please try again in a moment.";
inline constexpr const char* SInvalidProperty = "Invalid value for property";

}  // namespace plat
