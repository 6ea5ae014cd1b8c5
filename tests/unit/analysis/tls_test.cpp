// HTTPS endpoints: the client trusts only the system's root certificates, so a server
// with a certificate of its own making is refused before any request is sent.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "analysis/client.hpp"
#include "analysis/texts.hpp"
#include "tests/support/temp_folder.hpp"

namespace qv::analysis {
namespace {

using namespace std::chrono_literals;

TEST(Tls, SelfSignedServerIsRefused) {
  const test::TempFolder dir("qv-tls");
  const auto cert = (dir.path() / "cert.pem").string();
  const auto key = (dir.path() / "key.pem").string();
  const std::string make_cert =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
  // A nonzero exit from the shell command, whether the tool is absent or failed, skips the test
  // rather than failing it, since nothing can be checked without a certificate.
  if (std::system(make_cert.c_str()) != 0) {
    GTEST_SKIP() << "the openssl tool cannot make a certificate here";
  }

  // Counts requests that reach either handler; a count of zero at the end shows the handshake was
  // refused before any HTTP request was sent.
  std::atomic<int> requests{0};
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Post("/api/generate", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(R"({"response":"secret"})", "application/json");
  });
  server.Get("/api/tags", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("{}", "application/json");
  });
  // Binding first returns the chosen port, so the endpoint is known before the serving thread
  // starts; listen_after_bind then blocks until stop.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });

  const std::string endpoint = "https://127.0.0.1:" + std::to_string(port);
  const auto reply = generate("prompt", endpoint, "model", 30s);
  const auto reachable = check_reachable(endpoint, 30s);

  // The server is stopped and joined before any ASSERT, so an early return from a failed assertion
  // cannot leave the thread running.
  server.stop();
  serving.join();

  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), OLLAMA_OFFLINE);
  // The reachability check answers false as a value rather than an error, while generate fails
  // with the offline error.
  EXPECT_EQ(reachable.value(), false);
  EXPECT_EQ(requests.load(), 0);
}

}  // namespace
}  // namespace qv::analysis
