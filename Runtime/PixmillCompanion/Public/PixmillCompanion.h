// libPixmillCompanion: what a program built on libPixmill wants beyond the library's interface.
// This header includes every public header of the companion; each also stands alone.
//
// What holds for every call below unless its own contract says otherwise:
// - Threading: calls keep no state between them and may run on several threads at once on
//   distinct objects; one object (a texture, a writer, a file) is used from one thread at a time.
//   Conversions and resampling split their work into jobs on the host's workers (as Pixmill.h).
// - Process-wide settings are few and named as such where declared: the memory budget
//   (MemoryBudget.h; safe to change from any thread, read once per piece of work), the capture of
//   the library's log lines (LibraryLog.h), the read timeout and wait notice (InputFile.h),
//   protected files and the interrupt cleanup (ProtectedFiles.h, OutputFile.h), the block encoder
//   hook (Texture.h). Set them once, from one thread, before the work that reads them starts.
// - Allocation: every allocation goes through libPixmill's host allocator (its operator new), the
//   codecs' included. Nothing allocated from an untrusted size is made before that size is
//   checked against the bytes that back it and against the memory budget.
// - Bad input is never fatal: a file's bytes are untrusted, are never read or written outside
//   their buffer, and a refusal comes back as a value. The texture, comparison and file calls
//   report through FStatus (CompanionStatus.h): a code, a message that names no file (the caller
//   adds the name it knows), and notes. The older calls (image files, lenient reading, legacy
//   writing, resampling, DDS mips) return false with a message string, or an error enumeration,
//   as their headers say.
// - A caller's mistake (a level outside a shape, calls out of order) is a failed status, never a
//   crash; libPixmill's own rules (Pixmill.h) still hold where the companion calls it.
#pragma once

#include "BlockDecode.h"
#include "ByteSink.h"
#include "CompanionApi.h"
#include "CompanionStatus.h"
#include "DDSDecode.h"
#include "DDSDescriptions.h"
#include "DDSFormatChoice.h"
#include "DDSLayout.h"
#include "DDSLegacyWriter.h"
#include "DDSLenientReader.h"
#include "DDSMipImages.h"
#include "FileIO.h"
#include "ImageCompare.h"
#include "ImageFiles.h"
#include "InputFile.h"
#include "LibraryLog.h"
#include "MemoryBudget.h"
#include "MipChain.h"
#include "OutputFile.h"
#include "ProtectedFiles.h"
#include "RawFormatNames.h"
#include "Resample.h"
#include "Texture.h"
#include "TextureFiles.h"
