// The model-server client over libcurl: one easy handle per call, never shared, so
// calls keep no state between them and overlap freely on the worker threads.
//
// OFFLINE versus BAD_RESPONSE is decided by whether the final response head arrived,
// which only the header callback can see: libcurl reports a time-out or a broken
// connection with the same codes before and after the head.
#include "analysis/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "analysis/texts.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"

namespace qv::analysis {

namespace {

struct EasyFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using Url = std::unique_ptr<CURLU, UrlFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// What one exchange saw of the response.
struct Exchange {
  CURL* curl = nullptr;
  bool head_arrived = false;  // the final (non-1xx) head is complete
  long status = 0;
  bool stop_at_head = false;  // the reachability test never reads a body
  std::string body;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  // A head ends with an empty line. Interim 1xx heads ("100 Continue") end the same way
  // but say nothing about the request, so they do not count as the head.
  if (!exchange.head_arrived && (line == "\r\n" || line == "\n")) {
    long status = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) {
      exchange.head_arrived = true;
      exchange.status = status;
      if (exchange.stop_at_head) return 0;  // aborts the transfer before the body
      curl_off_t announced = -1;
      if (curl_easy_getinfo(exchange.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
          announced > 0) {
        // A body announced beyond the cap is not waited for; aborted after the head, the
        // transfer fails as a body that could not be read.
        if (static_cast<std::size_t>(announced) > MAX_REPLY_BYTES) return 0;
        // One allocation for the announced body; only an optimisation, so a failure to
        // reserve is ignored.
        try {
          exchange.body.reserve(static_cast<std::size_t>(announced));
        } catch (const std::bad_alloc&) {
        }
      }
    }
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  // Taking less than was given aborts the transfer, which then fails as a body that
  // could not be read: so does a body past the cap, and one too large to hold (no
  // exception may cross libcurl's C frames).
  if (size * count > MAX_REPLY_BYTES - exchange.body.size()) return 0;
  try {
    exchange.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return size * count;
}

// A new client, configured with everything but the request itself. Fails with the
// library's own text.
Result<Easy> make_client(Exchange& exchange, std::chrono::milliseconds timeout) {
  Easy easy(curl_easy_init());
  if (!easy) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
  exchange.curl = easy.get();
  const long timeout_ms = std::max<long>(1, static_cast<long>(timeout.count()));
  CURL* c = easy.get();
  CURLcode rc = CURLE_OK;
  const auto set = [&rc](CURLcode result) {
    if (rc == CURLE_OK) rc = result;
  };
  // Worker threads: no signals for name look-up time-outs.
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms));
  // The server is normally on this machine: proxy settings from the environment must
  // not reroute it.
  set(curl_easy_setopt(c, CURLOPT_PROXY, ""));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header));
  set(curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange));
  set(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body));
  set(curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange));
  if (rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  return easy;
}

// `endpoint` + `path` as an absolute http or https URL, unchanged, or nothing when it is
// not one (no scheme guessing, no dot-segment removal).
Url parse_address(std::string_view endpoint, std::string_view path) {
  std::string address;
  address.reserve(endpoint.size() + path.size());
  address.append(endpoint).append(path);
  if (address.find('\0') != std::string::npos) return nullptr;
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
    return nullptr;
  }
  return url;
}

// The reply body read as one JSON value; its top-level "response" when that is a
// string. Every other member is skipped unbuilt, at any depth. As in a JSON map, a
// later "response" member replaces an earlier one.
Result<std::string> reply_field(std::string_view body) {
  const auto bad = [] { return fail(std::string(OLLAMA_BAD_RESPONSE)); };
  json::Reader reader(body);
  const auto kind = reader.peek();
  if (!kind) return bad();
  std::optional<std::string> response;
  if (*kind == json::Kind::object) {
    if (!reader.begin_object()) return bad();
    for (;;) {
      const auto key = reader.next_key();
      if (!key) return bad();
      if (!*key) break;
      const bool is_response = **key == REPLY_FIELD;
      const auto value_kind = reader.peek();
      if (!value_kind) return bad();
      if (is_response && *value_kind == json::Kind::string) {
        std::string text;
        if (!reader.read_string(text)) return bad();
        response = std::move(text);
      } else {
        if (is_response) response.reset();
        if (!reader.skip_value()) return bad();
      }
    }
  } else if (!reader.skip_value()) {
    return bad();
  }
  if (!reader.finish()) return bad();
  if (!response) return fail(std::string(OLLAMA_EMPTY));
  return std::move(*response);
}

}  // namespace

std::string generate_request_body(std::string_view prompt, std::string_view model) {
  json::Writer writer;
  writer.reserve(prompt.size() + model.size() + 96);
  writer.begin_object();
  writer.key("model");
  writer.string(model);
  writer.key("options");
  writer.raw(GENERATE_OPTIONS);
  writer.key("prompt");
  writer.string(prompt);
  writer.key("stream");
  writer.boolean(false);
  writer.end_object();
  return writer.take();
}

Result<std::string> generate(std::string_view prompt, std::string_view endpoint,
                             std::string_view model, std::chrono::milliseconds timeout) {
  // What the handle points at is declared before it, so it outlives the handle.
  Exchange exchange;
  HeaderList headers;
  std::string body;
  Url url;
  auto client = make_client(exchange, timeout);
  if (!client) return fail(client.error());
  CURL* c = client->get();

  headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
  // An empty Expect: keeps curl from waiting for "100 Continue" before a large body.
  if (headers && !curl_slist_append(headers.get(), "Expect:")) headers.reset();
  if (!headers) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

  body = generate_request_body(prompt, model);
  url = parse_address(endpoint, GENERATE_PATH);
  if (!url) return fail(std::string(OLLAMA_OFFLINE));

  CURLcode rc = curl_easy_setopt(c, CURLOPT_CURLU, url.get());
  if (rc == CURLE_OK) rc = curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (rc == CURLE_OK) rc = curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  if (rc == CURLE_OK) rc = curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  if (rc == CURLE_OK) rc = curl_easy_perform(c);

  if (!exchange.head_arrived) return fail(std::string(OLLAMA_OFFLINE));
  if (rc != CURLE_OK) return fail(std::string(OLLAMA_BAD_RESPONSE));
  // The status is not looked at: a server that answered, even with a 4xx or 5xx, is there,
  // so it must never read as OFFLINE (which the analysis turns into its offline record).
  // Its body decides: Ollama's {"error": ...} gives EMPTY, a plain-text page BAD_RESPONSE.
  return reply_field(exchange.body);
}

Result<std::string> query_ollama(std::string_view prompt, std::string_view endpoint,
                                 std::string_view model) {
  return generate(prompt, endpoint, model, GENERATE_TIMEOUT);
}

Result<bool> check_reachable(std::string_view endpoint, std::chrono::milliseconds timeout) {
  Exchange exchange;
  exchange.stop_at_head = true;
  Url url;
  auto client = make_client(exchange, timeout);
  if (!client) return fail(client.error());
  CURL* c = client->get();

  url = parse_address(endpoint, TAGS_PATH);
  if (!url) return false;
  if (curl_easy_setopt(c, CURLOPT_CURLU, url.get()) != CURLE_OK ||
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) != CURLE_OK) {
    return false;
  }
  // The transfer ends at the head, as an aborted write; only the head matters here.
  (void)curl_easy_perform(c);
  return exchange.head_arrived && exchange.status >= 200 && exchange.status <= 299;
}

Result<bool> check_ollama(std::string_view endpoint) {
  return check_reachable(endpoint, REACHABILITY_TIMEOUT);
}

}  // namespace qv::analysis
