/*
 * packet_handler: calling a packet's handler with the record of its row in
 * packet_list.def.
 *
 * The dispatch tables of the server and the client are built from the
 * rows of packet_list.def.  A handler's parameters are read from its
 * signature: each parameter is either one of the context pointers the
 * dispatcher offers (the server offers the connection and its player) or
 * a pointer to the record.  The record parameter must point to the row's
 * record type (const or not); anything else does not compile, so a handler
 * cannot be called with another record than the one decoded.
 */
#pragma once

#include <tuple>
#include <type_traits>

#include "packets_defs.h"

/* packet_list::<record> is the C++ type of each record kind of the list;
 * packet_list::CS, SC and BOTH are the directions. */
namespace packet_list {
#define PACKET_RECORD(record, type, validated, owns) using record = type;
#include "packet_list.def"

enum packet_direction {
  CS,
  SC,
  BOTH
};
} // namespace packet_list

namespace packet_handler {

/* The argument for a parameter of type A: the context pointer of that
 * type, else the record R. */
template <class R, class A, class... Ctx>
A argument(void *packet, const std::tuple<Ctx...> &context)
{
  if constexpr ((std::is_same_v<A, Ctx> || ...)) {
    return std::get<A>(context);
  } else {
    using pointee = std::remove_cv_t<std::remove_pointer_t<A>>;

    static_assert(std::is_pointer_v<A> && std::is_same_v<pointee, R>,
                  "the handler takes another record than its row of "
                  "packet_list.def gives");
    return static_cast<A>(packet);
  }
}

/* Calls handler with the record R in packet and the context pointers it
 * asks for; returns what the handler returns. */
template <class R, class Ret, class... Args, class... Ctx>
Ret call(Ret (*handler)(Args...), [[maybe_unused]] void *packet,
         Ctx... context)
{
  [[maybe_unused]] const std::tuple<Ctx...> ctx(context...);

  return handler(argument<R, Args>(packet, ctx)...);
}

/* True when the handler's first parameter is of type First. */
template <class First, class Ret, class... Args>
constexpr bool takes_first(Ret (*)(Args...))
{
  if constexpr (sizeof...(Args) == 0) {
    return false;
  } else {
    return std::is_same_v<std::tuple_element_t<0, std::tuple<Args...>>, First>;
  }
}

} // namespace packet_handler
