// libcurl, loaded when the process first sends or fetches something over the network: it brings
// TLS stacks, Kerberos, LDAP and SSH with it, which a start that sends nothing does not need.

#include "platform/lazy_library.h"

// The type-checking macros would stand in for the two functions defined here.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#ifndef QX_CURL_SONAME
#define QX_CURL_SONAME "libcurl.so.4"
#endif

#define QX_CURL(ret, name, params, args, failed)                                                   \
    QX_LAZY_FORWARD(QX_CURL_SONAME, ret, name, params, args, failed)

QX_CURL(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
QX_CURL(CURL*, curl_easy_init, (void), (), nullptr)
QX_CURL(CURLcode, curl_easy_perform, (CURL * curl), (curl), CURLE_FAILED_INIT)
QX_CURL(void, curl_easy_cleanup, (CURL * curl), (curl), void())
QX_CURL(
    curl_slist*, curl_slist_append, (curl_slist * list, const char* data), (list, data), nullptr)
QX_CURL(void, curl_slist_free_all, (curl_slist * list), (list), void())
QX_CURL(CURLU*, curl_url, (void), (), nullptr)
QX_CURL(void, curl_url_cleanup, (CURLU * handle), (handle), void())
QX_CURL(CURLUcode, curl_url_set, (CURLU * handle, CURLUPart what, const char* part, unsigned flags),
    (handle, what, part, flags), CURLUE_BAD_HANDLE)
QX_CURL(CURLUcode, curl_url_get, (CURLU * handle, CURLUPart what, char** part, unsigned flags),
    (handle, what, part, flags), CURLUE_BAD_HANDLE)
QX_CURL(void, curl_free, (void* p), (p), void())

// The variadic two pass their one argument on as the type the option or information names.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    static const auto real = reinterpret_cast<decltype(&curl_easy_setopt)>(
        qx::platform::lazySymbol(QX_CURL_SONAME, "curl_easy_setopt"));
    if (!real)
        return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode result;
    switch (option / 10000 * 10000) {
    case CURLOPTTYPE_LONG:
        result = real(curl, option, va_arg(ap, long));
        break;
    case CURLOPTTYPE_FUNCTIONPOINT:
        result = real(curl, option, va_arg(ap, void (*)()));
        break;
    case CURLOPTTYPE_OFF_T:
        result = real(curl, option, va_arg(ap, curl_off_t));
        break;
    default:  // objects, strings, lists, callbacks' data, blobs
        result = real(curl, option, va_arg(ap, void*));
        break;
    }
    va_end(ap);
    return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    static const auto real = reinterpret_cast<decltype(&curl_easy_getinfo)>(
        qx::platform::lazySymbol(QX_CURL_SONAME, "curl_easy_getinfo"));
    if (!real)
        return CURLE_FAILED_INIT;
    // Every piece of information is written through a pointer.
    va_list ap;
    va_start(ap, info);
    void* out = va_arg(ap, void*);
    va_end(ap);
    return real(curl, info, out);
}
