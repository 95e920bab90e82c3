#pragma once

#include <string>
#include <utility>

// The answer of an operation that can be refused: its value, or the reason it
// was refused. The reason travels with the answer, so a caller never reads
// one left over from an earlier call and cannot take a refusal for success.
// A refusal's value is T's default (null for a pointer).
template <class T = void> class [[nodiscard]] Result
{
public:
    static Result Success(T value)
    {
        Result result;
        result.m_Value = std::move(value);
        result.m_Ok = true;
        return result;
    }
    static Result Failure(std::string reason)
    {
        Result result;
        result.m_Error = std::move(reason);
        return result;
    }

    bool Ok() const { return m_Ok; }
    explicit operator bool() const { return m_Ok; }
    const T& Value() const { return m_Value; }
    // Empty on success.
    const std::string& Error() const { return m_Error; }

private:
    Result() = default;

    T m_Value{};
    std::string m_Error;
    bool m_Ok = false;
};

// An operation that gives nothing but can be refused.
template <> class [[nodiscard]] Result<void>
{
public:
    static Result Success() { return Result(true, std::string()); }
    static Result Failure(std::string reason) { return Result(false, std::move(reason)); }

    bool Ok() const { return m_Ok; }
    explicit operator bool() const { return m_Ok; }
    // Empty on success.
    const std::string& Error() const { return m_Error; }

private:
    Result(bool ok, std::string error)
        : m_Error(std::move(error))
        , m_Ok(ok)
    {
    }

    std::string m_Error;
    bool m_Ok;
};
