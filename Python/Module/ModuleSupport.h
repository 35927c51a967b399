// What the files of the extension module share: its error types, the frame of one call made
// without the interpreter's lock, and the passage of pixels between images and numpy arrays.
#pragma once

#include "CompanionStatus.h"
#include "Logging.h"
#include "Pixmill.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

namespace Pixmill::Python
{
namespace py = pybind11;

// Errors.cpp: DecodeError(ValueError), OverBudgetError(DecodeError), PixmillWarning(UserWarning),
// LossyConversionWarning(PixmillWarning), created in the module and re-exported by the package.
void RegisterErrors(py::module_& Module);
// The OSError subclass of Errno (FileNotFoundError, PermissionError, ...) with errno, strerror and
// the file name set, as the interpreter's own file calls raise them.
[[noreturn]] void ThrowOSError(int Errno, const std::string& Path);
[[noreturn]] void ThrowValueError(const std::string& Message);
[[noreturn]] void ThrowTypeError(const std::string& Message);
// Issues a warning of the category; throws when the warning filters turn it into an error.
void WarnLossy(const std::string& Message);
// The lossy-conversion warning raised as an exception, as the "error" warning filter would.
[[noreturn]] void ThrowLossy(const std::string& Message);
void WarnNote(const std::string& Message);

// How one call made without the interpreter's lock ended. The body fills it; Report, with the lock
// held again, issues each note as a PixmillWarning and raises the failure, if any.
enum class EFailure : uint8
{
    None,
    File,       // OSError of Errno on Path
    Decode,     // DecodeError: the bytes are no image this reads
    OverBudget, // OverBudgetError
    Argument,   // ValueError: an argument found wrong only in the work
    Index,      // IndexError: an element or mip the texture does not have
};

struct FCallOutcome
{
    std::vector<std::string> Notes; // the library's log lines and the readers' notes, in order
    EFailure Failure = EFailure::None;
    std::string Message;
    int Errno = 0;
    std::string Path;

    // Records the first failure only: what went wrong first is the reason.
    void Fail(EFailure InFailure, std::string InMessage)
    {
        if (Failure == EFailure::None)
        {
            Failure = InFailure;
            Message = std::move(InMessage);
        }
    }
    void FailFile(int InErrno, std::string InPath)
    {
        if (Failure == EFailure::None)
        {
            Failure = EFailure::File;
            Errno = InErrno;
            Path = std::move(InPath);
        }
    }
    bool Failed() const { return Failure != EFailure::None; }
    void Report() const;
};

// The companion's status as the outcome: its notes, and its failure as the exception of its kind
// (file-system failures as OSError of the system's errno on Path, which names the file).
void TakeStatus(const Companion::FStatus& Status, const std::string& Path, FCallOutcome& Outcome);

// The frame of one top-level call on the calling thread without the interpreter's lock: the
// library's log lines of this call alone (its jobs' included) become its notes, and the host
// allocator gives its retained blocks back when the call ends, so that an idle process holds
// none of them.
class FCallFrame
{
public:
    explicit FCallFrame(FCallOutcome& InOutcome);
    ~FCallFrame();
    FCallFrame(const FCallFrame&) = delete;
    FCallFrame& operator=(const FCallFrame&) = delete;

private:
    Orv::Logging::FScopedLogCapture Capture;
};

// Runs Body without the interpreter's lock inside a call frame, then reports the outcome.
template <typename BodyType>
void RunCall(FCallOutcome& Outcome, BodyType&& Body)
{
    {
        py::gil_scoped_release Release;
        FCallFrame Frame(Outcome);
        Body();
    }
    Outcome.Report();
}

// Whether the body of the last call on this thread ran holding the interpreter's lock (tests).
bool LastCallHeldInterpreterLock();

// Arrays.cpp: the dtype table. Arrays are height x width x channels (slices first when there are
// several), C order; grey and red-only formats are two-dimensional.
void RegisterArrays(py::module_& Module);
// Makes an image's pixels ready to be an array: BGRE8 becomes linear RGBA32F (numpy has no shared
// exponent), and BGRA8 becomes RGBA in place unless bBlueFirst. Parallel; no interpreter needed.
void PrepareForArray(FImage& Image, bool bBlueFirst);
// The array over the image's own storage, which it takes over: no pixel is copied.
py::array WrapImage(FImage&& Image);
// A view of an array the package has already laid out for Format (C order, the table's dtype and
// channels); TypeError or ValueError when it is not. The array must outlive the view.
FImageView ViewArray(const py::array& Array, const std::string& FormatName, const std::string& GammaName);

// ImageIO.cpp, Textures.cpp
void RegisterImageIO(py::module_& Module);
void RegisterTextures(py::module_& Module);
// Processing.cpp
void RegisterProcessing(py::module_& Module);
} // namespace Pixmill::Python
