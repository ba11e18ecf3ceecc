#pragma once
// Which sanitizer the build runs under, the same with GCC (__SANITIZE_ADDRESS__) and with clang
// (__has_feature): QV_ADDRESS_SANITIZER and QV_THREAD_SANITIZER are 1 or 0.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define QV_THREAD_SANITIZER 1
#endif
#endif
#if !defined(QV_ADDRESS_SANITIZER) && defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#endif
#if !defined(QV_THREAD_SANITIZER) && defined(__SANITIZE_THREAD__)
#define QV_THREAD_SANITIZER 1
#endif
#ifndef QV_ADDRESS_SANITIZER
#define QV_ADDRESS_SANITIZER 0
#endif
#ifndef QV_THREAD_SANITIZER
#define QV_THREAD_SANITIZER 0
#endif
