// A non-owning reference to a callable; it never allocates.
#pragma once

#include <type_traits>
#include <utility>

// Pairs the callable's address with a function pointer made from a captureless lambda that knows
// its type, so the callable must outlive every call.
template <typename Signature>
class TFunctionRef;

template <typename ReturnType, typename... ArgTypes>
class TFunctionRef<ReturnType(ArgTypes...)>
{
public:
    // Excludes TFunctionRef itself, so copying a non-const one doesn't wrap a pointer to the
    // source reference.
    template <typename FunctorType,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TFunctionRef>>>
    TFunctionRef(FunctorType&& Functor) // NOLINT: implicit like a function pointer
        : Object(const_cast<void*>(static_cast<const void*>(&Functor))),
          Callback([](void* Obj, ArgTypes... Args) -> ReturnType {
              // FunctorType keeps the const that const_cast removed, so a const callable is still
              // called as const.
              return (*static_cast<std::remove_reference_t<FunctorType>*>(Obj))(std::forward<ArgTypes>(Args)...);
          })
    {
    }

    ReturnType operator()(ArgTypes... Args) const { return Callback(Object, std::forward<ArgTypes>(Args)...); }

private:
    void* Object;
    ReturnType (*Callback)(void*, ArgTypes...);
};
