// Fax files and their decoder. Include <truv.h>, not this file.

#ifndef TRUV_FAX_H
#define TRUV_FAX_H

// Take and give back a reference to the fax decoder's tables, which stay loaded while there is one. The
// library holds one from the start and each load takes its own, so a program need not call either.
// ERR_NO_MEMORY if the tables cannot be loaded. Giving back more than were taken does no harm.
TR_API int WINAPI TR_Create1BitTable(void);
TR_API void WINAPI TR_Free1BitTable(void);

#endif
