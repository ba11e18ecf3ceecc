#include "signal/XqVector.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Extended = long double;

// Applies op to every element index of D when D can take both sources.
template <class Op>
void ForEach2(TXqVector* D, const TXqVector* A, const TXqVector* B, Op op) {
    if (A == nullptr || B == nullptr || !D->CanTake(A) || !D->CanTake(B)) {
        return;
    }
    for (int i = 0; i < D->Count; ++i) {
        D->Data[i] = static_cast<float>(op(static_cast<Extended>(A->Data[i]), static_cast<Extended>(B->Data[i])));
    }
}

template <class Op>
void ForEach1(TXqVector* D, const TXqVector* A, Op op) {
    if (A == nullptr || !D->CanTake(A)) {
        return;
    }
    for (int i = 0; i < D->Count; ++i) {
        D->Data[i] = static_cast<float>(op(static_cast<Extended>(A->Data[i])));
    }
}

// Complex element-wise: op(are, aim, bre, bim, re, im) computes the new parts.
template <class Op>
void ForEachC2(TXqComplexVector* D, const TXqComplexVector* A, const TXqComplexVector* B, Op op) {
    if (A == nullptr || B == nullptr || !D->CanTake(A) || !D->CanTake(B)) {
        return;
    }
    float* dre = D->RealPart->Data;
    float* dim = D->ImagPart->Data;
    for (int i = 0; i < D->Count; ++i) {
        Extended re = 0;
        Extended im = 0;
        op(Extended(A->RealPart->Data[i]), Extended(A->ImagPart->Data[i]), Extended(B->RealPart->Data[i]),
           Extended(B->ImagPart->Data[i]), re, im);
        dre[i] = static_cast<float>(re);
        dim[i] = static_cast<float>(im);
    }
}

template <class Op>
void ForEachC1(TXqComplexVector* D, const TXqComplexVector* A, Op op) {
    ForEachC2(D, A, A, [&](Extended ar, Extended ai, Extended, Extended, Extended& re, Extended& im) {
        op(ar, ai, re, im);
    });
}

}  // namespace

// Aligned to a cache line, so that no vector load of the transforms straddles two lines.
constexpr std::align_val_t VectorAlignment{64};

TXqVector::TXqVector(int count) {
    if (count <= 0 || count > MaxCount) {
        return;
    }
    Data = new (VectorAlignment, std::nothrow) float[static_cast<size_t>(count)]();
    if (Data != nullptr) {
        Count = count;
    }
}

TXqVector::~TXqVector() { operator delete[](Data, VectorAlignment); }

bool TXqVector::CanTake(const TXqVector* src) const {
    return Count > 0 && Data != nullptr && (src == nullptr || (src->Data != nullptr && src->Count >= Count));
}

void TXqVector::Mul(const TXqVector* A, const TXqVector* B) {
    ForEach2(this, A, B, [](Extended a, Extended b) { return a * b; });
}

void TXqVector::Add(const TXqVector* A, const TXqVector* B) {
    ForEach2(this, A, B, [](Extended a, Extended b) { return a + b; });
}

void TXqVector::Sub(const TXqVector* A, const TXqVector* B) {
    ForEach2(this, A, B, [](Extended a, Extended b) { return a - b; });
}

void TXqVector::VDiv(const TXqVector* A, const TXqVector* B) {
    ForEach2(this, A, B, [](Extended a, Extended b) { return a / b; });
}

void TXqVector::SMul(const TXqVector* A, float s) {
    ForEach1(this, A, [s](Extended a) { return a * s; });
}

void TXqVector::SDiv(const TXqVector* A, float s) {
    ForEach1(this, A, [s](Extended a) { return a / s; });
}

void TXqVector::Copy(const TXqVector* A) {
    if (A == nullptr || !CanTake(A) || A == this) {
        return;
    }
    std::copy(A->Data, A->Data + Count, Data);
}

TXqVector* TXqVector::Duplicate() const {
    if (Count <= 0) {
        return nullptr;
    }
    auto* result = new TXqVector(Count);
    result->Copy(this);
    return result;
}

TXqComplexVector::TXqComplexVector(int count)
    : RealPart(new TXqVector(count)), ImagPart(new TXqVector(count)) {
    if (RealPart->Count == count && ImagPart->Count == count) {
        Count = count;
        return;
    }
    delete RealPart;
    delete ImagPart;
    RealPart = new TXqVector(0);
    ImagPart = new TXqVector(0);
}

TXqComplexVector::~TXqComplexVector() {
    delete RealPart;
    delete ImagPart;
}

bool TXqComplexVector::CanTake(const TXqComplexVector* src) const {
    const auto parts = [](const TXqComplexVector* v, int count) {
        return v->RealPart != nullptr && v->ImagPart != nullptr && v->RealPart->CanTake(nullptr) &&
               v->ImagPart->CanTake(nullptr) && v->RealPart->Count >= count && v->ImagPart->Count >= count;
    };
    return Count > 0 && parts(this, Count) && (src == nullptr || (src->Count >= Count && parts(src, Count)));
}

TXqComplexVector* TXqComplexVector::Mul(const TXqComplexVector* A, const TXqComplexVector* B) {
    ForEachC2(this, A, B, [](Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im) {
        re = ar * br - ai * bi;
        im = ar * bi + br * ai;
    });
    return this;
}

void TXqComplexVector::Add(const TXqComplexVector* A, const TXqComplexVector* B) {
    ForEachC2(this, A, B, [](Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im) {
        re = ar + br;
        im = ai + bi;
    });
}

void TXqComplexVector::Sub(const TXqComplexVector* A, const TXqComplexVector* B) {
    ForEachC2(this, A, B, [](Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im) {
        re = ar - br;
        im = ai - bi;
    });
}

void TXqComplexVector::VDiv(const TXqComplexVector* A, const TXqComplexVector* B) {
    ForEachC2(this, A, B, [](Extended ar, Extended ai, Extended br, Extended bi, Extended& re, Extended& im) {
        const Extended d = br * br + bi * bi;
        re = (ar * br + ai * bi) / d;
        im = (ai * br - ar * bi) / d;
    });
}

void TXqComplexVector::SMul(const TXqComplexVector* A, float s) {
    ForEachC1(this, A, [s](Extended ar, Extended ai, Extended& re, Extended& im) {
        re = ar * s;
        im = ai * s;
    });
}

void TXqComplexVector::SDiv(const TXqComplexVector* A, float s) {
    ForEachC1(this, A, [s](Extended ar, Extended ai, Extended& re, Extended& im) {
        re = ar / s;
        im = ai / s;
    });
}

// The real part is copied too, so that a destination other than A holds the whole conjugate.
TXqComplexVector* TXqComplexVector::Conj(const TXqComplexVector* A) {
    ForEachC1(this, A, [](Extended ar, Extended ai, Extended& re, Extended& im) {
        re = ar;
        im = -ai;
    });
    return this;
}

void TXqComplexVector::Square(const TXqComplexVector* A) {
    ForEachC1(this, A, [](Extended ar, Extended ai, Extended& re, Extended& im) {
        re = ar * ar + ai * ai;
        im = 0;
    });
}

void TXqComplexVector::Abs(const TXqComplexVector* A) {
    ForEachC1(this, A, [](Extended ar, Extended ai, Extended& re, Extended& im) {
        re = std::sqrt(ar * ar + ai * ai);
        im = 0;
    });
}

void TXqComplexVector::Copy(const TXqComplexVector* A) {
    if (A == nullptr || !CanTake(A)) {
        return;
    }
    RealPart->Copy(A->RealPart);
    ImagPart->Copy(A->ImagPart);
}

TXqComplexVector* TXqComplexVector::Duplicate() const {
    if (Count <= 0) {
        return nullptr;
    }
    auto* result = new TXqComplexVector(Count);
    result->Copy(this);
    return result;
}
