#pragma once
// The exception family. Guarded code catches Exception; every error the system raises derives from it.
#include <exception>
#include <string>

#include "platform/core/object.h"

class Exception : public TObject, public std::exception {
    QV_CLASS(Exception, TObject)
public:
    Exception() = default;
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    Exception(const Exception& other) : TObject(), std::exception(other), FMessage(other.FMessage) {}
    Exception& operator=(const Exception& other) {
        FMessage = other.FMessage;
        return *this;
    }

    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// QV_EXCEPTION(EName, EParent): an exception class that only names a kind of error.
#define QV_EXCEPTION(Name, ParentClass)            \
    class Name : public ParentClass {              \
        QV_CLASS(Name, ParentClass)                \
    public:                                        \
        using ParentClass::ParentClass;            \
        Name() = default;                          \
    };

QV_EXCEPTION(EAbort, Exception)
QV_EXCEPTION(EConvertError, Exception)
QV_EXCEPTION(EListError, Exception)
QV_EXCEPTION(EStringListError, Exception)
QV_EXCEPTION(EOutOfMemory, Exception)
QV_EXCEPTION(EInvalidOperation, Exception)
QV_EXCEPTION(EInvalidPointer, Exception)
QV_EXCEPTION(EInvalidCast, Exception)
QV_EXCEPTION(EClassNotFound, Exception)
QV_EXCEPTION(EComponentError, Exception)
QV_EXCEPTION(EVariantError, Exception)
QV_EXCEPTION(EInOutError, Exception)
QV_EXCEPTION(EOSError, Exception)
QV_EXCEPTION(EStreamError, Exception)
QV_EXCEPTION(EFilerError, EStreamError)
QV_EXCEPTION(EReadError, EFilerError)
QV_EXCEPTION(EWriteError, EFilerError)
QV_EXCEPTION(EFOpenError, EStreamError)
QV_EXCEPTION(EFCreateError, EStreamError)
QV_EXCEPTION(EMathError, Exception)
QV_EXCEPTION(EZeroDivide, EMathError)
QV_EXCEPTION(EInvalidOp, EMathError)
QV_EXCEPTION(EOverflow, EMathError)
QV_EXCEPTION(ERangeError, Exception)
QV_EXCEPTION(EIntOverflow, Exception)
QV_EXCEPTION(EThread, Exception)
QV_EXCEPTION(EIniFileException, Exception)
QV_EXCEPTION(ERegistryException, Exception)
