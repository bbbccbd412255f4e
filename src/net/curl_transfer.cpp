#include "net/curl_transfer.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "net/proxy.h"

namespace vidlark {
namespace {

void InitialiseLibcurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The thread's shared connection cache, TLS sessions and DNS answers. Only the
// owning thread uses it, so it needs no locks.
class ThreadShare {
 public:
  ThreadShare() : share_(curl_share_init()) {
    if (share_ == nullptr) return;
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  ~ThreadShare() {
    if (share_ != nullptr) curl_share_cleanup(share_);
  }
  ThreadShare(const ThreadShare&) = delete;
  ThreadShare& operator=(const ThreadShare&) = delete;
  CURLSH* get() const { return share_; }

 private:
  CURLSH* share_;
};

CURLSH* CurrentThreadShare() {
  thread_local ThreadShare share;
  return share.get();
}

// The thread's multi handle, which runs one transfer at a time. Made once per
// thread: making one costs a pair of sockets and a cleanup per request.
CURLM* CurrentThreadMulti() {
  thread_local std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
  return multi.get();
}

// Takes the transfer off the multi handle however the loop ends.
class AddedTransfer {
 public:
  AddedTransfer(CURLM* multi, CURL* easy)
      : multi_(multi), easy_(easy), added_(multi != nullptr && curl_multi_add_handle(multi, easy) == CURLM_OK) {}
  ~AddedTransfer() {
    if (added_) curl_multi_remove_handle(multi_, easy_);
  }
  AddedTransfer(const AddedTransfer&) = delete;
  AddedTransfer& operator=(const AddedTransfer&) = delete;
  bool added() const { return added_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool added_;
};

CURLcode AddAuthorityToContext(CURL*, void* sslContext, void* pem) noexcept try {
  const std::string& text = *static_cast<const std::string*>(pem);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
  if (!bio) return CURLE_SSL_CERTPROBLEM;
  std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                          &X509_free);
  if (!certificate) return CURLE_SSL_CERTPROBLEM;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  X509_STORE_add_cert(store, certificate.get());
  return CURLE_OK;
} catch (...) {
  // Nothing may unwind through libcurl's C frames.
  return CURLE_SSL_CERTPROBLEM;
}

long long TransferredBytes(CURL* easy) {
  curl_off_t down = 0;
  curl_off_t up = 0;
  long headers = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
  return static_cast<long long>(down) + static_cast<long long>(up) + headers;
}

// Past connecting (and the TLS handshake): the request is on its way. A reused
// connection reports no connect time at all, but its pre-transfer time is set.
bool Connected(CURL* easy) {
  curl_off_t connectTime = 0;
  curl_off_t pretransferTime = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
  curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransferTime);
  return connectTime > 0 || pretransferTime > 0;
}

// The transfer itself, watched for pause, cancel, stalls and crawls.
CURLcode RunTransfer(CURL* easy, const RunControl* control, const TransferLimits& limits, const char*& ownReason) {
  CURLM* multi = CurrentThreadMulti();
  AddedTransfer transfer(multi, easy);
  if (!transfer.added()) return CURLE_FAILED_INIT;

  CURLcode result = CURLE_OK;
  bool finished = false;
  bool wasConnected = false;
  long long lastBytes = -1;
  const auto started = std::chrono::steady_clock::now();
  const auto pausedAtStart = control != nullptr ? control->PausedTime() : std::chrono::steady_clock::duration{};
  // Running time: a pause held inside a callback shows only in the control's count.
  auto runningTime = [&](std::chrono::steady_clock::time_point now) {
    auto paused = control != nullptr ? control->PausedTime() - pausedAtStart : std::chrono::steady_clock::duration{};
    return now - started - paused;
  };
  // When bytes last came, in running time: a pause never counts as a stall,
  // even one held inside a callback that began and ended within one perform.
  std::chrono::steady_clock::duration lastProgress{};
  std::chrono::steady_clock::duration windowStart{};
  long long windowBytes = 0;
  bool windowOpen = false;

  while (!finished) {
    if (control != nullptr && control->IsCancelled()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    bool paused = control != nullptr && control->IsPaused();

    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        finished = true;
      }
    }
    if (finished) break;

    auto now = std::chrono::steady_clock::now();
    const auto ranFor = runningTime(now);
    long long bytes = TransferredBytes(easy);
    bool connected = Connected(easy);
    // Time spent connecting is bounded by the connect time-out, time spent paused by nobody.
    if (bytes != lastBytes || (connected && !wasConnected) || paused) {
      lastBytes = bytes;
      lastProgress = ranFor;
    }
    wasConnected = connected;
    if (connected && ranFor - lastProgress > limits.stall) {
      ownReason = "No data received within the stall limit";
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (limits.total.count() > 0 && ranFor > limits.total) {
      ownReason = "The answer took longer than allowed";
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (limits.minimumRate > 0 && connected) {
      if (!windowOpen) {
        windowOpen = true;
        windowStart = ranFor;
        windowBytes = bytes;
      } else if (ranFor - windowStart >= limits.rateWindow) {
        double seconds = std::chrono::duration<double>(ranFor - windowStart).count();
        if (static_cast<double>(bytes - windowBytes) < static_cast<double>(limits.minimumRate) * seconds) {
          ownReason = "The transfer was slower than the lowest rate allowed";
          result = CURLE_OPERATION_TIMEDOUT;
          break;
        }
        windowStart = ranFor;
        windowBytes = bytes;
      }
    }
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  return result;
}

}  // namespace

CURL* NewEasyHandle() {
  InitialiseLibcurlOnce();
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return nullptr;
  curl_easy_setopt(easy, CURLOPT_SHARE, CurrentThreadShare());
  // The system's proxy is the environment's, which libcurl reads by itself;
  // an empty proxy keeps it from doing so.
  ProxyChoice proxy = CurrentProxyChoice();
  if (proxy.kind == ProxyChoice::Kind::None) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  if (proxy.kind == ProxyChoice::Kind::Url) curl_easy_setopt(easy, CURLOPT_PROXY, proxy.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  return easy;
}

bool TrustCertificateAuthority(CURL* easy, const std::string& pem) {
  // A connection verified under an extra authority must not be handed to a
  // transfer that does not trust it: keep such transfers out of the shared cache.
  // Nor may it outlive its transfer in the thread's multi handle.
  curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddAuthorityToContext) != CURLE_OK) return false;
  return curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &pem) == CURLE_OK;
}

long ClampToLong(long long value) {
  return static_cast<long>(
      std::clamp<long long>(value, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}

CURLcode PerformTransfer(CURL* easy, const RunControl* control, const TransferLimits& limits, NoAnswer* failure) {
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  // Why the loop below ended a transfer itself; libcurl explains its own ends.
  const char* ownReason = nullptr;
  CURLcode result = RunTransfer(easy, control, limits, ownReason);
  if (failure != nullptr) {
    *failure = DescribeNoAnswer(easy, result, ownReason != nullptr ? ownReason : errorBuffer);
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  return result;
}

}  // namespace vidlark
