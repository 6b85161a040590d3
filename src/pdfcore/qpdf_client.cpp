// qpdf, through its C interface, loaded when a save first hands a file to it: it brings a TLS
// stack with it, which a process that saves nothing that way does not need.

#include <qpdf/qpdf-c.h>

#include <dlfcn.h>

#ifndef QX_QPDF_SONAME
// A build can define another name before this point. dlsym checks no types, so the library named
// here must have the same function signatures as the qpdf header included above.
#define QX_QPDF_SONAME "libqpdf.so.29"
#endif

namespace {

// The library is opened on the first lookup and the handle is kept in a static, which C++
// initialises once even with several threads calling. A failed dlopen is kept as well: every later
// lookup then gets null and nothing tries again.
void* qpdfSymbol(const char* name)
{
    // Loading an already loaded library only counts it again; it is never unloaded.
    static void* const library = dlopen(QX_QPDF_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The search goes through the library's own handle, not the global scope. This program defines
    // functions of the same names, and finding one of those would make a wrapper call itself
    // without end. A loaded library that lacks one symbol gives null for that symbol only, so just
    // that wrapper falls back.
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace

// Defines `name`, declared by qpdf's header (a parameter mismatch is an ambiguous overload), as a
// call of qpdf's own, looked up once; `failed` is returned when qpdf cannot be loaded.
#define QX_QPDF(ret, name, params, args, failed)                                                   \
    ret name params                                                                                \
    {                                                                                              \
        static const auto real = reinterpret_cast<decltype(&name)>(qpdfSymbol(#name));             \
        if (!real)                                                                                 \
            return failed;                                                                         \
        return real args;                                                                          \
    }

// Traced for this line: #name gives "qpdf_init", its address is looked up on the first call and
// kept, and without it the caller gets a null handle. The fallbacks below follow the return type:
// QPDF_ERRORS where an error code is returned, so that a read or write counts as failed, 0 or null
// for lengths, buffers and object handles, QPDF_FALSE for the value getters, and "" for the error
// text, so that it can be read as a string. A void function is given void(), because the macro
// always writes a return with an expression.
QX_QPDF(qpdf_data, qpdf_init, (), (), nullptr)
QX_QPDF(void, qpdf_cleanup, (qpdf_data * qpdf), (qpdf), void())
QX_QPDF(qpdf_error, qpdf_get_error, (qpdf_data qpdf), (qpdf), nullptr)
QX_QPDF(char const*, qpdf_get_error_full_text, (qpdf_data q, qpdf_error e), (q, e), "")
QX_QPDF(void, qpdf_set_suppress_warnings, (qpdf_data qpdf, QPDF_BOOL value), (qpdf, value), void())
QX_QPDF(QPDF_ERROR_CODE, qpdf_read_memory,
    (qpdf_data qpdf, char const* description, char const* buffer, unsigned long long size,
        char const* password),
    (qpdf, description, buffer, size, password), QPDF_ERRORS)
QX_QPDF(QPDF_ERROR_CODE, qpdf_init_write_memory, (qpdf_data qpdf), (qpdf), QPDF_ERRORS)
QX_QPDF(size_t, qpdf_get_buffer_length, (qpdf_data qpdf), (qpdf), 0)
QX_QPDF(unsigned char const*, qpdf_get_buffer, (qpdf_data qpdf), (qpdf), nullptr)
QX_QPDF(void, qpdf_set_object_stream_mode, (qpdf_data qpdf, enum qpdf_object_stream_e mode),
    (qpdf, mode), void())
QX_QPDF(void, qpdf_set_decode_level, (qpdf_data qpdf, enum qpdf_stream_decode_level_e level),
    (qpdf, level), void())
QX_QPDF(
    void, qpdf_set_preserve_encryption, (qpdf_data qpdf, QPDF_BOOL value), (qpdf, value), void())
QX_QPDF(void, qpdf_set_r4_encryption_parameters_insecure,
    (qpdf_data qpdf, char const* user_password, char const* owner_password,
        QPDF_BOOL allow_accessibility, QPDF_BOOL allow_extract, QPDF_BOOL allow_assemble,
        QPDF_BOOL allow_annotate_and_form, QPDF_BOOL allow_form_filling,
        QPDF_BOOL allow_modify_other, enum qpdf_r3_print_e print, QPDF_BOOL encrypt_metadata,
        QPDF_BOOL use_aes),
    (qpdf, user_password, owner_password, allow_accessibility, allow_extract, allow_assemble,
        allow_annotate_and_form, allow_form_filling, allow_modify_other, print, encrypt_metadata,
        use_aes),
    void())
QX_QPDF(void, qpdf_set_r6_encryption_parameters2,
    (qpdf_data qpdf, char const* user_password, char const* owner_password,
        QPDF_BOOL allow_accessibility, QPDF_BOOL allow_extract, QPDF_BOOL allow_assemble,
        QPDF_BOOL allow_annotate_and_form, QPDF_BOOL allow_form_filling,
        QPDF_BOOL allow_modify_other, enum qpdf_r3_print_e print, QPDF_BOOL encrypt_metadata),
    (qpdf, user_password, owner_password, allow_accessibility, allow_extract, allow_assemble,
        allow_annotate_and_form, allow_form_filling, allow_modify_other, print, encrypt_metadata),
    void())
QX_QPDF(void, qpdf_register_progress_reporter,
    (qpdf_data qpdf, void (*report_progress)(int percent, void* data), void* data),
    (qpdf, report_progress, data), void())
QX_QPDF(QPDF_ERROR_CODE, qpdf_write, (qpdf_data qpdf), (qpdf), QPDF_ERRORS)
QX_QPDF(qpdf_oh, qpdf_get_trailer, (qpdf_data qpdf), (qpdf), 0)
QX_QPDF(qpdf_oh, qpdf_oh_get_key_if_dict, (qpdf_data qpdf, qpdf_oh oh, char const* key),
    (qpdf, oh, key), 0)
QX_QPDF(QPDF_BOOL, qpdf_oh_get_value_as_int, (qpdf_data qpdf, qpdf_oh oh, int* value),
    (qpdf, oh, value), QPDF_FALSE)
QX_QPDF(QPDF_BOOL, qpdf_oh_get_value_as_name,
    (qpdf_data qpdf, qpdf_oh oh, char const** value, size_t* length), (qpdf, oh, value, length),
    QPDF_FALSE)
