#pragma once
#include <stdexcept>
#include <string>

// An error that a handler does not catch; the guard shows its text to the user.
class KError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A registry value of the wrong kind, or a refused registry write.
class ERegistryException : public KError {
  public:
    using KError::KError;
};
