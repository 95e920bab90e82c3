#pragma once

#include <string_view>

struct MonoException;

// Exceptions an internal call raises into the script that called it. Each
// sets the calling thread's pending exception and returns: the internal call
// returns at once (with a default value), C++ destructors and locks run
// normally, and the runtime throws the exception when control is back in
// managed code. Used only inside internal calls, at most once per call:
// building the exception runs managed code, which must not happen while one
// is already pending. Without a script on the stack the request is logged as
// an error instead, so it can never surface in an unrelated later call.

// System.NullReferenceException with an empty message.
void RaiseNullReferenceException();
void RaiseNullReferenceExceptionWithMessage(std::string_view message);
// System.IndexOutOfRangeException.
void RaiseIndexOutOfRangeException(std::string_view message);
// KorvaEngine.KorvaException of the engine assembly (System.Exception when
// the engine assembly is not loaded).
void RaiseKorvaException(std::string_view message);
// An exception of any class the runtime knows, looked up in the core library
// and then in the loaded assemblies (System.Exception when there is none).
void RaiseManagedException(const char* nameSpace, const char* className, std::string_view message);
// An exception object made by the caller.
void RaiseManagedException(MonoException* exception);
