// A request from a caller to the player thread. Heap-allocated: the caller queues it and returns, and
// the player thread frees it once done.
#pragma once

#include <windows.h>

#include <new>

#include "player.h"

struct Player::Request {
  enum class Kind { kPlay, kStop };

  static Request* New(Kind kind) {
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Request));
    return memory ? new (memory) Request(kind) : nullptr;
  }
  static void Delete(Request* request) { HeapFree(GetProcessHeap(), 0, request); }

  explicit Request(Kind k) : kind(k) {}

  const Kind kind;
  int handle = 0;
  bool repeat = false;
  DeviceChoice choice = {};
  char path[MAX_PATH] = {};

  // Guarded by the player's lock.
  Request* next = nullptr;
};
