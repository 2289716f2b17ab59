#include "sign_in_worker.h"

#include "guarded.h"
#include "library_bindings.h"

namespace signin {
namespace {

WPARAM NextSerial() {
  static std::atomic<WPARAM> serial{0};
  return ++serial;
}

}  // namespace

SignInWorker::SignInWorker(SignInAccount account, HWND window, UINT message, DWORD waitMilliseconds)
    : account_(std::move(account)),
      serial_(NextSerial()),
      window_(window),
      message_(message),
      waitMilliseconds_(waitMilliseconds),
      cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SignInWorker* SignInWorker::Start(SignInAccount account, HWND window, UINT message, DWORD waitMilliseconds) {
  auto* worker = new SignInWorker(std::move(account), window, message, waitMilliseconds);
  if (!worker->cancel_) {
    delete worker;
    return nullptr;
  }
  worker->pinnedDocklet_ = PinModuleAt(reinterpret_cast<const void*>(&SignInWorker::Run));
  const win::UniqueHandle thread(CreateThread(nullptr, 0, &SignInWorker::Run, worker, 0, nullptr));
  if (!thread) {
    delete worker;
    return nullptr;
  }
  return worker;
}

DWORD WINAPI SignInWorker::Run(void* parameter) {
  auto* worker = static_cast<SignInWorker*>(parameter);
  // The result stays kFailed when something throws; it is posted all the same, so that the dialog
  // enables its button again.
  Guarded("sign-in worker",
          [&] { worker->result_ = RunSignIn(worker->account_, worker->cancel_.get(), worker->waitMilliseconds_); });
  HMODULE docklet = worker->pinnedDocklet_.release();
  if (!worker->abandoned_.load(std::memory_order_acquire))
    PostMessageW(worker->window_, worker->message_, worker->serial_, reinterpret_cast<LPARAM>(worker));
  worker->Release();
  if (docklet) FreeLibraryAndExitThread(docklet, 0);
  return 0;
}

void SignInWorker::Cancel() { SetEvent(cancel_.get()); }

void SignInWorker::Abandon() {
  abandoned_.store(true, std::memory_order_release);
  Cancel();
  Release();
}

void SignInWorker::Release() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace signin
