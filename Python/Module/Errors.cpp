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
PyObject* GDecodeError = nullptr;
PyObject* GOverBudgetError = nullptr;
PyObject* GPixmillWarning = nullptr;
PyObject* GLossyConversionWarning = nullptr;

thread_local bool GLastCallHeldLock = false;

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

void Warn(PyObject* Category, const std::string& Message)
{
    // Stack level 2: the warning points at the caller of the package's function.
    if (PyErr_WarnEx(Category, Message.c_str(), 2) != 0)
    {
        throw py::error_already_set();
    }
}

// The companion's readers and resamplers word a budget's refusal this way.
bool IsBudgetRefusal(const std::string& Message)
{
    return Message.find("memory budget") != std::string::npos || Message.find("decoder's budget") != std::string::npos;
}

void KeepLine(void* Context, const char* CategoryName, ELogVerbosity Verbosity, const char* Message)
{
    // Lines below Warning are the library's chatter, not notes for the caller.
    if (Verbosity <= ELogVerbosity::Warning)
    {
        static_cast<FCallOutcome*>(Context)->Notes.push_back(std::string(CategoryName) + ": " + Message);
    }
}
} // namespace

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

void ThrowDecodeError(const std::string& Message)
{
    PyErr_SetString(IsBudgetRefusal(Message) ? GOverBudgetError : GDecodeError, Message.c_str());
    throw py::error_already_set();
}

void ThrowOSError(int Errno, const std::string& Path)
{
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

void ThrowLossy(const std::string& Message)
{
    PyErr_SetString(GLossyConversionWarning, Message.c_str());
    throw py::error_already_set();
}

void WarnNote(const std::string& Message)
{
    Warn(GPixmillWarning, Message);
}

void FCallOutcome::Report() const
{
    for (const std::string& Note : Notes)
    {
        WarnNote(Note);
    }
    if (Errno != 0)
    {
        ThrowOSError(Errno, Path);
    }
    if (!BadArgument.empty())
    {
        ThrowValueError(BadArgument);
    }
    if (!Error.empty())
    {
        ThrowDecodeError(Error);
    }
}

FCallFrame::FCallFrame(FCallOutcome& InOutcome) : Capture(&KeepLine, &InOutcome)
{
    GLastCallHeldLock = PyGILState_Check() != 0;
}

FCallFrame::~FCallFrame()
{
    FMemory::ReleaseRetained();
}

bool LastCallHeldInterpreterLock()
{
    return GLastCallHeldLock;
}
} // namespace Pixmill::Python
