// The host's assertion facility and the check macro used by host templates.
#pragma once

#include "CoreTypes.h"

struct FDebug
{
    // Reports a failed check: the expression text, the source path and line, the address of the
    // calling function and an optional printf-style message in UTF-16 (%s takes UTF-16 text,
    // %d and %u 32-bit integers, %lld and %llu 64-bit ones). Returns true when the host wants the
    // caller to trap into a debugger; the caller goes on either way.
    ORV_CORE_API static bool CheckVerifyFailedImpl(const char* Expression, const char* File, int32 Line,
                                                   void* ProgramCounter, const char16_t* Format, ...);

    // Whether CheckVerifyFailedImpl asks for a trap (off by default, and always off while a test
    // recorder is active).
    ORV_CORE_API static void SetTrapOnFailedCheck(bool bTrap);
};

#if defined(__x86_64__) || defined(__i386__)
#define ORV_DEBUG_BREAK() __asm__ volatile("int3")
#else
#define ORV_DEBUG_BREAK() __builtin_trap()
#endif

// A check that reports and continues. ExpressionText is the text shown, kept separate from the
// condition so that a template can report the expression the way its callers know it.
#define ORV_CHECK_TEXT(Condition, ExpressionText, File, ...)                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (!(Condition)) [[unlikely]]                                                                       \
        {                                                                                                    \
            if (::FDebug::CheckVerifyFailedImpl(ExpressionText, File, __LINE__, __builtin_return_address(0), \
                                                __VA_ARGS__))                                                \
            {                                                                                                \
                ORV_DEBUG_BREAK();                                                                           \
            }                                                                                                \
        }                                                                                                    \
    } while (false)
