#pragma once
// Single-precision vectors and complex vectors with element-wise arithmetic.
#include "platform/core/object.h"

// A counted array of 32-bit floats. Every operation writes into the vector it is called on and does
// nothing when a source is nil, this vector is empty or a source holds fewer elements than this one.
class TXqVector : public TObject {
    QV_CLASS(TXqVector, TObject)
public:
    static constexpr int MaxCount = 200000000;

    // A count outside 0..MaxCount or a failed allocation gives an empty vector.
    explicit TXqVector(int count);
    ~TXqVector() override;

    int Count = 0;
    float* Data = nullptr;

    void Mul(const TXqVector* A, const TXqVector* B);
    void Add(const TXqVector* A, const TXqVector* B);
    void Sub(const TXqVector* A, const TXqVector* B);
    void VDiv(const TXqVector* A, const TXqVector* B);
    void SMul(const TXqVector* A, float s);
    void SDiv(const TXqVector* A, float s);
    void Copy(const TXqVector* A);
    TXqVector* Duplicate() const;  // nil for an empty vector; the caller owns the copy

    // True when this vector is non-empty and src (when given) holds at least as many elements.
    bool CanTake(const TXqVector* src) const;
};

// Two equally long vectors: the real and the imaginary part.
class TXqComplexVector : public TObject {
    QV_CLASS(TXqComplexVector, TObject)
public:
    explicit TXqComplexVector(int count);  // both parts empty (Count 0) when either cannot be made
    ~TXqComplexVector() override;

    TXqVector* RealPart = nullptr;
    TXqVector* ImagPart = nullptr;
    int Count = 0;

    TXqComplexVector* Mul(const TXqComplexVector* A, const TXqComplexVector* B);
    void Add(const TXqComplexVector* A, const TXqComplexVector* B);
    void Sub(const TXqComplexVector* A, const TXqComplexVector* B);
    void VDiv(const TXqComplexVector* A, const TXqComplexVector* B);
    void SMul(const TXqComplexVector* A, float s);
    void SDiv(const TXqComplexVector* A, float s);
    TXqComplexVector* Conj(const TXqComplexVector* A);
    void Square(const TXqComplexVector* A);
    void Abs(const TXqComplexVector* A);
    void Copy(const TXqComplexVector* A);
    TXqComplexVector* Duplicate() const;  // nil for an empty vector; the caller owns the copy

    // True when this vector is non-empty and src (when given) holds at least as many elements.
    bool CanTake(const TXqComplexVector* src) const;
};
