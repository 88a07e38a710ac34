// `co_await HttpGet{request}` sends a GET through the host world's HTTP client and
// resumes the routine with the response once Poll() has delivered it:
//
//   HttpGet fetch{HttpRequest{url}};  // named: GCC 12 destroys a temporary awaitable's members twice
//   HttpResponse response = co_await fetch;
//
// The reply lands in state the request's callback shares, so a routine that ends
// first (its host deactivated or destroyed) leaves nothing dangling. Without a
// client the routine goes on at once with a failed response, "no HTTP client".
#pragma once
#include <memory>

#include "engine/http_client.h"
#include "engine/routine.h"

namespace tesserae {

struct HttpGet {
  struct Reply {
    bool done = false;
    HttpResponse response = {};
  };
  HttpRequest request = {};
  std::shared_ptr<Reply> reply = std::make_shared<Reply>();

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h);
  HttpResponse await_resume() { return std::move(reply->response); }
};

}  // namespace tesserae
