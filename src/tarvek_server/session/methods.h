#pragma once

// The requests the server answers, in one table (dispatch.cpp): each method
// with the record its parameters are read into, the handler that answers it
// and the capability of "initialize" that announces it. A new request is one
// row there, its parameter reader and its handler.

#include <span>
#include <string_view>

#include "tarvek_server/transport/json_read.h"
#include "tarvek_server/transport/message.h"

namespace tarvek_server::server {

class Server;

struct Method {
  // Reads the parameters into the method's record and answers with what its
  // handler makes of them; parameters that do not read are an error reply.
  using RunFn = message::Response (*)(Server&, message::RequestId, json::Json);

  std::string_view name;  // matched whole, byte for byte
  RunFn run;
  // Where "initialize" announces the method: a JSON pointer into
  // "capabilities"; empty for the server's own methods ("tarvek/...").
  std::string_view capability;
  // The announced value; null when another row of the same capability
  // announces it.
  json::Json (*announce)();
};

// Every request method, in the table's order; the span lives as long as the process.
std::span<const Method> methods();

// The row of `name`, matched whole, byte for byte; null for a method the server does not answer.
const Method* find_method(std::string_view name);

}  // namespace tarvek_server::server
