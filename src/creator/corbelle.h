/* The C exports of libCorbelle.so, the PDF creation library. Strings are UTF-16 with a
 * terminating zero. A plain C header: C and C++ programs include it alike. */
#ifndef QX_CORBELLE_H
#define QX_CORBELLE_H

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* The answers of Create. */
#define CORBELLE_DONE 0
#define CORBELLE_BAD_EXTENSION (-1) /* empty source, or an extension not in the table */
#define CORBELLE_NO_EXTENSION (-2)  /* no "." in the source path */
#define CORBELLE_FAILED (-3)        /* not converted (or the output is the source); no file */
#define CORBELLE_NO_WORD (-4)       /* the office program for text documents cannot start */
#define CORBELLE_NO_EXCEL (-5)      /* ... for spreadsheets */
#define CORBELLE_NO_POWERPOINT (-6) /* ... for presentations */
#define CORBELLE_NO_PRINTER (-7)    /* the virtual printer's queue is not installed; no file */
/* The queue is not installed; the office program's own PDF was written at the output. */
#define CORBELLE_DONE_WITHOUT_PRINTER 1

/* A new creator record; null when there is no memory. */
void* CreateCreator(void);
/* The source file, the output PDF (which is handed to the virtual printer) and three flags. */
void SetFileInfo(
    void* creator, const char16_t* source, const char16_t* output, int flag1, int flag2, int flag3);
/* The virtual printer that prints text and office documents. */
void SetPrinterName(void* creator, const char16_t* printer);
/* Converts the source to the output: CORBELLE_DONE only with a whole PDF written there. */
int Create(void* creator);
void DestroyCreator(void* creator);

#ifdef __cplusplus
}
#endif

#endif /* QX_CORBELLE_H */
