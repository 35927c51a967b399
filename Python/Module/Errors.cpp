// The package's exception and warning types, and the call frame that reports through them.
#include "ModuleSupport.h"

#include "Memory.h"

#include <Python.h>

#include <cerrno>
#include <cstring>

namespace Pixmill::Python
{
namespace
{
// Null until RegisterErrors runs. Each of the four keeps the reference NewType got from Python and
// nothing here drops it, so the types stay alive even if a script deletes the module's attribute.
PyObject* GDecodeError = nullptr;
PyObject* GOverBudgetError = nullptr;
PyObject* GPixmillWarning = nullptr;
PyObject* GLossyConversionWarning = nullptr;

// One value per thread, so a thread that asks about its last call does not get the answer for a
// call made elsewhere at the same time.
thread_local bool GLastCallHeldLock = false;

// The dotted name "pixmill." + Name is what Python splits into the type's module and its own name.
// Setting the attribute takes a reference of the module's own, so the returned one belongs to the
// caller.
PyObject* NewType(py::module_& Module, const char* Name, PyObject* Base, const char* Doc)
{
    const std::string Qualified = std::string("pixmill.") + Name;
    PyObject* Type = PyErr_NewExceptionWithDoc(Qualified.c_str(), Doc, Base, nullptr);
    if (Type == nullptr)
    {
        throw py::error_already_set();
    }
    Module.attr(Name) = py::handle(Type);
    return Type;
}

// A warning filter set to "error" makes PyErr_WarnEx return nonzero with a Python exception
// pending. It has to leave as a C++ exception, or the code would run on with that error still set.
void Warn(PyObject* Category, const std::string& Message)
{
    // Stack level 2: the warning points at the caller of the package's function.
    if (PyErr_WarnEx(Category, Message.c_str(), 2) != 0)
    {
        throw py::error_already_set();
    }
}

// The errno whose text ends Reason ("cannot read: No such file or directory"): the file unit
// reports the system's reason in words. EIO when none matches.
int ErrnoOfReason(const std::string& Reason)
{
    // The lowest number whose text is a suffix of Reason wins: a reason ending in "Permission
    // denied" gives EACCES. Text before the suffix does not matter.
    for (int Candidate = 1; Candidate < 134; ++Candidate)
    {
        const std::string Text = std::strerror(Candidate);
        if (Reason.size() >= Text.size() && Reason.compare(Reason.size() - Text.size(), Text.size(), Text) == 0)
        {
            return Candidate;
        }
    }
    // The comparison above is case-sensitive, so a lower-case "is a directory" does not match the
    // system's "Is a directory" and needs this search.
    if (Reason.find("is a directory") != std::string::npos)
    {
        return EISDIR;
    }
    return EIO;
}

// Only stores text and calls nothing of Python; the warnings are raised later, by Report.
void KeepLine(void* Context, const char* CategoryName, ELogVerbosity Verbosity, const char* Message)
{
    // Lines below Warning are the library's chatter, not notes for the caller.
    if (Verbosity <= ELogVerbosity::Warning)
    {
        static_cast<FCallOutcome*>(Context)->Notes.push_back(std::string(CategoryName) + ": " + Message);
    }
}
} // namespace

// Order matters: a base must exist before the type derived from it. Because of the bases, "except
// DecodeError" also catches OverBudgetError, and a filter on PixmillWarning also covers
// LossyConversionWarning.
void RegisterErrors(py::module_& Module)
{
    GDecodeError = NewType(Module, "DecodeError", PyExc_ValueError,
                           "The bytes are not a readable image: truncated, damaged or unsupported.");
    GOverBudgetError =
        NewType(Module, "OverBudgetError", GDecodeError, "The image would need more memory than the budget allows.");
    GPixmillWarning = NewType(Module, "PixmillWarning", PyExc_UserWarning,
                              "Something worked, but not quite as asked (a note of the library).");
    GLossyConversionWarning = NewType(Module, "LossyConversionWarning", GPixmillWarning,
                                      "The written file does not hold the values exactly.");
}

void ThrowOSError(int Errno, const std::string& Path)
{
    // Python reads the global errno here and picks the subclass from it: ENOENT becomes
    // FileNotFoundError, EACCES PermissionError.
    errno = Errno;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, Path.c_str());
    throw py::error_already_set();
}

void ThrowValueError(const std::string& Message)
{
    throw py::value_error(Message);
}

void ThrowTypeError(const std::string& Message)
{
    throw py::type_error(Message);
}

void WarnLossy(const std::string& Message)
{
    Warn(GLossyConversionWarning, Message);
}

// Raises the warning type directly as an exception, so the caller's warning filters have no say,
// unlike in WarnLossy.
void ThrowLossy(const std::string& Message)
{
    PyErr_SetString(GLossyConversionWarning, Message.c_str());
    throw py::error_already_set();
}

void WarnNote(const std::string& Message)
{
    Warn(GPixmillWarning, Message);
}

// Notes go first, so they are seen even when the call failed. If a filter turns a note into an
// error, that exception leaves at once and the later notes and Failure are not reported. Needs the
// interpreter lock.
void FCallOutcome::Report() const
{
    for (const std::string& Note : Notes)
    {
        WarnNote(Note);
    }
    switch (Failure)
    {
    case EFailure::None:
        return;
    case EFailure::File:
        ThrowOSError(Errno, Path);
    case EFailure::Argument:
        throw py::value_error(Message);
    case EFailure::Index:
        throw py::index_error(Message);
    case EFailure::OverBudget:
    case EFailure::Decode:
        PyErr_SetString(Failure == EFailure::OverBudget ? GOverBudgetError : GDecodeError, Message.c_str());
        throw py::error_already_set();
    }
}

void TakeStatus(const Companion::FStatus& Status, const std::string& Path, FCallOutcome& Outcome)
{
    // Copied before the code is looked at, so notes survive both success and failure.
    for (const std::string& Note : Status.Notes)
    {
        Outcome.Notes.push_back(Note);
    }
    using Companion::EStatusCode;
    // An empty Path stands for a call without a file, whose message gets no "path: " prefix.
    const std::string Message = Path.empty() ? Status.Message : Path + ": " + Status.Message;
    switch (Status.Code)
    {
    case EStatusCode::Ok:
        return;
    case EStatusCode::CannotRead:
    case EStatusCode::CannotCreate:
    case EStatusCode::CannotWrite:
        // Only the number and the path are kept; Python builds the error's text from them again.
        Outcome.FailFile(ErrnoOfReason(Status.Message), Path);
        return;
    case EStatusCode::Refused:
        Outcome.FailFile(EACCES, Path);
        return;
    case EStatusCode::Unsupported:
        if (Status.Message.find("is a directory") != std::string::npos)
        {
            Outcome.FailFile(EISDIR, Path);
            return;
        }
        Outcome.Fail(EFailure::Decode, Message);
        return;
    case EStatusCode::OverBudget:
        Outcome.Fail(EFailure::OverBudget, Message);
        return;
    case EStatusCode::BadRequest:
    case EStatusCode::Internal:
        Outcome.Fail(EFailure::Argument, Message);
        return;
    case EStatusCode::TimedOut:
        Outcome.FailFile(ETIMEDOUT, Path);
        return;
    case EStatusCode::NotATexture:
    case EStatusCode::Damaged:
    case EStatusCode::Truncated:
        Outcome.Fail(EFailure::Decode, Message);
        return;
    }
}

// InOutcome must outlive the frame, since KeepLine writes into it through the pointer given to
// Capture.
FCallFrame::FCallFrame(FCallOutcome& InOutcome) : Capture(&KeepLine, &InOutcome)
{
    GLastCallHeldLock = PyGILState_Check() != 0;
}

// Capture is destroyed after this body, so lines logged while memory is released are still kept.
FCallFrame::~FCallFrame()
{
    FMemory::ReleaseRetained();
}

bool LastCallHeldInterpreterLock()
{
    return GLastCallHeldLock;
}
} // namespace Pixmill::Python
