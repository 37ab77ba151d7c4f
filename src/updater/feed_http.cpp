/*
 * Fetches one https address into memory with libcurl and turns the outcome into a body, a
 * cancellation or a FeedFailure. https_get checks the scheme, drives a single easy handle through
 * a multi handle on the calling thread and reads the verdict once the loop ends. The shared state
 * is a Transfer on its stack: configure gives libcurl its address, and on_body fills it chunk by
 * chunk or marks why it aborted. Those marks must be looked at before libcurl's own result code,
 * which shows such an abort only as a general write error.
 */
#include "updater/feed_http.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <memory>

#include <boost/url/parse.hpp>

#include "updater/curl_library.hpp"

namespace vantrel {
namespace {

// libcurl keeps a raw pointer to this while the transfer runs, so it must stay at one address
// until the easy handle is done. The library, the progress function and the handle are borrowed,
// not owned.
struct Transfer {
  const CurlLibrary* curl = nullptr;
  uint64_t max_bytes = 0;
  const FetchProgress* progress = nullptr;
  CURL* easy = nullptr;
  std::vector<uint8_t> body;
  long refused_status = 0;  // a non-2xx answer, aborted at its first byte
  // Set when the announced or the received size passes max_bytes.
  bool too_large = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }

// libcurl reports a length it does not know as -1; cast to unsigned, that would become a huge
// number and look like an answer over the cap, so negative values become nullopt.
std::optional<uint64_t> announced_length(const CurlLibrary& curl, CURL* easy) {
  curl_off_t length = -1;
  if (curl.easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return std::nullopt;
  return static_cast<uint64_t>(length);
}

// libcurl's write callback. Returning a count other than the one handed in makes libcurl abort the
// transfer, so the two `return 0` paths stop it early, each leaving a mark in the Transfer for
// https_get.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  long status = 0;
  t.curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (!is_success(status)) {
    t.refused_status = status;
    return 0;
  }
  auto announced = announced_length(*t.curl, t.easy);
  // The body never grows past max_bytes, so the subtraction cannot wrap. With a cap of 1000 and
  // 900 bytes held, a chunk of 100 is taken and one of 101 is refused. An announced length over
  // the cap stops the transfer before anything is stored.
  if ((announced && *announced > t.max_bytes) || length > t.max_bytes - t.body.size()) {
    t.too_large = true;
    return 0;
  }
  t.body.insert(t.body.end(), data, data + length);
  // https_get's default progress is an empty std::function, which throws when called, hence the
  // second test.
  if (t.progress && *t.progress) (*t.progress)(length, announced);
  return length;
}

// The canonical phrase of a transport failure, so the error table can
// classify it without reading libcurl's own wording.
std::string cause_phrase(CURLcode code, long os_errno) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return "dns error: the host name did not resolve";
    case CURLE_COULDNT_RESOLVE_PROXY: return "dns error: the proxy's host name did not resolve";
    case CURLE_COULDNT_CONNECT:
      // libcurl has one code for a failed connect; only the system's errno tells a refusal from an
      // unreachable network or a timeout.
      switch (os_errno) {
        case ECONNREFUSED: return "connection refused";
        case ENETUNREACH:
        case EHOSTUNREACH: return "network unreachable";
        case ETIMEDOUT: return "operation timed out";
        default: return "could not connect";
      }
    case CURLE_OPERATION_TIMEDOUT: return "operation timed out";
    case CURLE_PEER_FAILED_VERIFICATION: return "invalid peer certificate";
    case CURLE_SSL_CONNECT_ERROR: return "tls handshake failed";
    case CURLE_PROXY: return "proxy error";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      if (os_errno == ECONNRESET) return "connection reset";
      if (os_errno == EPIPE) return "broken pipe";
      return "connection closed";
    case CURLE_PARTIAL_FILE: return "connection closed before the whole body arrived";
    case CURLE_GOT_NOTHING: return "connection closed without an answer";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL: return "redirected to an address that is not https";
    default: return "request failed";
  }
}

// The canonical phrase is the first cause and libcurl's own text, if there is any, the second. The
// message shows only the origin, while the full address travels in its own field.
FeedFailure client_failure(const std::string& url, std::string phrase, std::string detail) {
  FeedFailure failure{FeedFailureKind::http_client,
                      fmt::format("error sending request for {}", url_origin(url)),
                      {std::move(phrase)},
                      url};
  if (!detail.empty()) failure.causes.push_back(std::move(detail));
  return failure;
}

// Picks the largest unit that divides the size exactly, so nothing is rounded: 1048576 gives "1
// MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string size_text(uint64_t bytes) {
  constexpr std::array<std::pair<uint64_t, std::string_view>, 3> k_units{
      {{uint64_t{1} << 30, "GiB"}, {uint64_t{1} << 20, "MiB"}, {uint64_t{1} << 10, "KiB"}}};
  for (const auto& [unit, name] : k_units) {
    if (bytes >= unit && bytes % unit == 0) return fmt::format("{} {}", bytes / unit, name);
  }
  return fmt::format("{} bytes", bytes);
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// The transfer and the error buffer are handed over as pointers, so both must outlive the request.
void configure(CURL* easy, const HttpsOptions& options, const std::string& url, Transfer& transfer,
               char* error_buffer) {
  const FeedLimits& limits = options.limits;
  // curl_easy_setopt is variadic and converts nothing, so a number must already have the type
  // libcurl reads; hence 1L, the casts to long and the curl_off_t for the size cap.
  const auto set = transfer.curl->easy_setopt;
  // No CURLOPT_PROXY: libcurl then follows https_proxy, all_proxy and no_proxy.
  set(easy, CURLOPT_URL, url.c_str());
  set(easy, CURLOPT_PROTOCOLS_STR, "https");
  set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(easy, CURLOPT_FOLLOWLOCATION, 1L);
  set(easy, CURLOPT_MAXREDIRS, limits.max_redirects);
  set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  set(easy, CURLOPT_LOW_SPEED_LIMIT, limits.stall_bytes_per_second);
  set(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_time.count()));
  set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.max_bytes));
  set(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.test_ca_file) set(easy, CURLOPT_CAINFO, options.test_ca_file->c_str());
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_USERAGENT, options.user_agent.c_str());
  set(easy, CURLOPT_ERRORBUFFER, error_buffer);
  set(easy, CURLOPT_WRITEFUNCTION, &on_body);
  set(easy, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

// Path, query and any user name or password are dropped. A port appears only when the address
// spells one out, and an address that does not parse gives a fixed phrase instead of its text.
std::string url_origin(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return "an unreadable address";
  std::string origin = fmt::format("{}://{}", parsed->scheme(), std::string_view(parsed->encoded_host()));
  if (parsed->has_port()) origin += fmt::format(":{}", std::string_view(parsed->port()));
  return origin;
}

// A status outside the table is given as its bare number, so 418 becomes "418".
std::string status_text(long status) {
  std::string_view reason;
  switch (status) {
    case 300: reason = "Multiple Choices"; break;
    case 301: reason = "Moved Permanently"; break;
    case 302: reason = "Found"; break;
    case 304: reason = "Not Modified"; break;
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 407: reason = "Proxy Authentication Required"; break;
    case 408: reason = "Request Timeout"; break;
    case 410: reason = "Gone"; break;
    case 429: reason = "Too Many Requests"; break;
    case 500: reason = "Internal Server Error"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    case 504: reason = "Gateway Timeout"; break;
    default: break;
  }
  return reason.empty() ? fmt::format("{}", status) : fmt::format("{} {}", status, reason);
}

FetchOutcome https_get(const HttpsOptions& options, const std::string& url, uint64_t max_bytes,
                       const FetchProgress& progress, std::stop_token stop) {
  // Refused before libcurl is even loaded. configure limits the protocols as well, which also
  // covers the redirects this check cannot see.
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || parsed->scheme() != "https")
    return FeedFailure{FeedFailureKind::other,
                       fmt::format("refused to fetch {}: only https addresses are used", url_origin(url)),
                       {},
                       {}};
  auto loaded = curl_library();
  if (!loaded)
    return FeedFailure{FeedFailureKind::other, "the HTTP client failed to start", {loaded.error()}, {}};
  const CurlLibrary& curl = **loaded;
  // A null handle skips its deleter, so the early return below is fine when only one of the two
  // was created.
  EasyHandle easy(curl.easy_init(), curl.easy_cleanup);
  MultiHandle multi(curl.multi_init(), curl.multi_cleanup);
  if (!easy || !multi) return FeedFailure{FeedFailureKind::other, "the HTTP client failed to start", {}, {}};

  // Filled by position: a change to the order of Transfer's members must be repeated here.
  Transfer transfer{&curl, max_bytes, &progress, easy.get(), {}, 0, false};
  // Zeroed because libcurl may fail without writing a text; an empty buffer selects the general
  // wording further down.
  char error_buffer[CURL_ERROR_SIZE] = {};
  configure(easy.get(), options, url, transfer, error_buffer);
  curl.multi_add_handle(multi.get(), easy.get());

  // A stop request wakes the poll below, so cancel never waits on the peer.
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  {
    // The callback runs on the thread that requests the stop, and curl_multi_wakeup may be called
    // from another thread. If the stop came earlier, it runs right here and the loop ends before
    // any request is sent. Leaving the scope unregisters it and waits for a running call, so the
    // multi handle is never woken after its cleanup.
    std::stop_callback wake(stop, [&curl, m = multi.get()] { curl.multi_wakeup(m); });
    int running = 1;
    while (running > 0) {
      // Tested before each step, so a stop that arrives during the last step no longer matters and
      // the finished result is returned.
      if (stop.stop_requested()) {
        cancelled = true;
        break;
      }
      if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
        // A failure of the multi handle has no transfer code of its own; this one ends up as
        // "request failed" in cause_phrase.
        result = CURLE_FAILED_INIT;
        break;
      }
      // Returns early on socket activity or a wakeup; the second is only the upper limit.
      if (running > 0) curl.multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    // multi_perform reports only on the multi handle; the transfer's own result arrives as a
    // message.
    while (CURLMsg* message = curl.multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
  }
  curl.multi_remove_handle(multi.get(), easy.get());
  if (cancelled) return FetchCancelled{};

  if (transfer.refused_status != 0) {
    return FeedFailure{FeedFailureKind::download_status,
                       fmt::format("Download request failed with status: `{}`",
                                   status_text(transfer.refused_status)),
                       {},
                       {}};
  }
  // CURLE_FILESIZE_EXCEEDED is libcurl's own refusal under CURLOPT_MAXFILESIZE_LARGE, and
  // too_large is on_body's; both get the same wording.
  if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED)
    return client_failure(url, fmt::format("the answer is larger than the limit of {}", size_text(max_bytes)), "");
  if (result != CURLE_OK) {
    long os_errno = 0;
    curl.easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &os_errno);
    std::string detail = error_buffer[0] != '\0' ? error_buffer : curl.easy_strerror(result);
    return client_failure(url, cause_phrase(result, os_errno), std::move(detail));
  }
  long status = 0;
  curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (!is_success(status)) {
    // An empty non-2xx body never reached on_body.
    return FeedFailure{FeedFailureKind::download_status,
                       fmt::format("Download request failed with status: `{}`", status_text(status)),
                       {},
                       {}};
  }
  // The body is a member, which a plain return would copy, and a package may be up to 1 GiB under
  // the default limits.
  return std::move(transfer.body);
}

}  // namespace vantrel
