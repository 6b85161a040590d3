// The CUPS client library, loaded when the process first talks to the print server: it brings
// a TLS stack, Kerberos and Avahi with it, which a start that prints nothing does not need.

#include "platform/lazy_library.h"

#include <cups/cups.h>

#ifndef QX_CUPS_SONAME
#define QX_CUPS_SONAME "libcups.so.2"
#endif

// Some of these are deprecated in favour of calls the callers do not use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#define QX_CUPS(ret, name, params, args, failed)                                                   \
    QX_LAZY_FORWARD(QX_CUPS_SONAME, ret, name, params, args, failed)

QX_CUPS(const char*, cupsLastErrorString, (void), (),
    "the CUPS client library (" QX_CUPS_SONAME ") could not be loaded")
QX_CUPS(
    int, cupsGetDests2, (http_t * http, cups_dest_t** dests), (http, dests), (*dests = nullptr, 0))
QX_CUPS(void, cupsFreeDests, (int num_dests, cups_dest_t* dests), (num_dests, dests), void())
QX_CUPS(cups_dest_t*, cupsGetDest,
    (const char* name, const char* instance, int num_dests, cups_dest_t* dests),
    (name, instance, num_dests, dests), nullptr)
QX_CUPS(cups_dest_t*, cupsGetNamedDest, (http_t * http, const char* name, const char* instance),
    (http, name, instance), nullptr)
QX_CUPS(cups_dinfo_t*, cupsCopyDestInfo, (http_t * http, cups_dest_t* dest), (http, dest), nullptr)
QX_CUPS(void, cupsFreeDestInfo, (cups_dinfo_t * dinfo), (dinfo), void())
QX_CUPS(ipp_attribute_t*, cupsFindDestDefault,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* option),
    (http, dest, dinfo, option), nullptr)
QX_CUPS(int, cupsGetDestMediaDefault,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size),
    (http, dest, dinfo, flags, size), 0)
QX_CUPS(int, cupsGetDestMediaCount,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags),
    (http, dest, dinfo, flags), 0)
QX_CUPS(int, cupsGetDestMediaByIndex,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, int n, unsigned flags,
        cups_size_t* size),
    (http, dest, dinfo, n, flags, size), 0)
QX_CUPS(int, cupsGetDestMediaByName,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* media, unsigned flags,
        cups_size_t* size),
    (http, dest, dinfo, media, flags, size), 0)
QX_CUPS(const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),
    (attr, element, language), nullptr)
QX_CUPS(int, ippGetResolution, (ipp_attribute_t * attr, int element, int* yres, ipp_res_t* units),
    (attr, element, yres, units), 0)
QX_CUPS(pwg_media_t*, pwgMediaForPWG, (const char* pwg), (pwg), nullptr)
QX_CUPS(const char*, cupsGetOption, (const char* name, int num_options, cups_option_t* options),
    (name, num_options, options), nullptr)
QX_CUPS(int, cupsAddOption,
    (const char* name, const char* value, int num_options, cups_option_t** options),
    (name, value, num_options, options), num_options)
QX_CUPS(void, cupsFreeOptions, (int num_options, cups_option_t* options), (num_options, options),
    void())
QX_CUPS(ipp_status_t, cupsCreateDestJob,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, int* job_id, const char* title,
        int num_options, cups_option_t* options),
    (http, dest, info, job_id, title, num_options, options), IPP_STATUS_ERROR_INTERNAL)
QX_CUPS(http_status_t, cupsStartDestDocument,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, int job_id, const char* docname,
        const char* format, int num_options, cups_option_t* options, int last_document),
    (http, dest, info, job_id, docname, format, num_options, options, last_document),
    HTTP_STATUS_ERROR)
QX_CUPS(http_status_t, cupsWriteRequestData, (http_t * http, const char* buffer, size_t length),
    (http, buffer, length), HTTP_STATUS_ERROR)
QX_CUPS(ipp_status_t, cupsFinishDestDocument,
    (http_t * http, cups_dest_t* dest, cups_dinfo_t* info), (http, dest, info),
    IPP_STATUS_ERROR_INTERNAL)
QX_CUPS(ipp_status_t, cupsCancelDestJob, (http_t * http, cups_dest_t* dest, int job_id),
    (http, dest, job_id), IPP_STATUS_ERROR_INTERNAL)
QX_CUPS(int, cupsPrintFile2,
    (http_t * http, const char* name, const char* filename, const char* title, int num_options,
        cups_option_t* options),
    (http, name, filename, title, num_options, options), 0)
QX_CUPS(ipp_status_t, cupsCancelJob2, (http_t * http, const char* name, int job_id, int purge),
    (http, name, job_id, purge), IPP_STATUS_ERROR_INTERNAL)
QX_CUPS(int, cupsGetJobs2,
    (http_t * http, cups_job_t** jobs, const char* name, int myjobs, int whichjobs),
    (http, jobs, name, myjobs, whichjobs), (*jobs = nullptr, -1))
QX_CUPS(void, cupsFreeJobs, (int num_jobs, cups_job_t* jobs), (num_jobs, jobs), void())
