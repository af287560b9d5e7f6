// Constant values of the IR (module pcNum): integers of every ordinal and
// reference type as 96-bit two's-complement words, float and double values,
// and symbolic values that carry a name. An operation that a kind does not
// supply fails with the internal assertion of its line.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/fe/pcK.h"

namespace qjit::fe {

// Callers must know which operations the value's kind supplies: intValue works for integers alone,
// realValue for floats and doubles. The protected, non-virtual destructor prevents deletion
// through this type.
class NumValue {
 public:
  virtual double realValue() const;
  virtual int32_t intValue() const;
  virtual Name text() const;
  virtual IRType* valueType() const;
  virtual void setMax();
  virtual bool isNegative() const;
  virtual void setDouble(double value);
  virtual void setFloat(float value);
  virtual int32_t word(int32_t i) const;
  virtual void setInt(int32_t value);
  virtual void setWord(int32_t i, int32_t w);
  virtual void setLong(int64_t value);
  // The width in bits, a multiple of 8, that holds the value in two's complement.
  virtual int32_t signedBits() const;
  virtual int32_t lowWord() const;
  virtual void setMin();

 protected:
  ~NumValue() = default;
};

class DoubleValue final : public NumValue {
 public:
  double value = 0.0;
  double realValue() const override { return value; }
  Name text() const override;
  IRType* valueType() const override { return pcK::doubleType(); }
  void setMax() override;
  // False for -0.0 and for NaN, because neither compares less than 0.0.
  bool isNegative() const override { return value < 0.0; }
  void setDouble(double v) override { value = v; }
  void setInt(int32_t v) override { value = static_cast<double>(v); }
  int32_t lowWord() const override;
  void setMin() override;
};

class FloatValue final : public NumValue {
 public:
  float value = 0.0f;
  double realValue() const override { return static_cast<double>(value); }
  Name text() const override;
  IRType* valueType() const override { return pcK::floatType(); }
  void setMax() override;
  bool isNegative() const override { return value < 0.0f; }
  void setFloat(float v) override { value = v; }
  // Integers beyond 2^24 in magnitude may be rounded: 16777217 becomes 16777216.
  void setInt(int32_t v) override { value = static_cast<float>(v); }
  int32_t lowWord() const override;
  void setMin() override;
};

// An integer: three 32-bit words, word 0 the least significant.
class NumConstRecord final : public NumValue {
 public:
  // Gives the width and signedness for setMax and setMin, which fail while it is null.
  IRType* type = nullptr;
  // Bit 31 of word 2 is the sign of the whole value.
  int32_t words[3] = {0, 0, 0};

  // The low 32 bits; a wider value is cut without a failure.
  int32_t intValue() const override { return words[0]; }
  Name text() const override;
  IRType* valueType() const override;
  void setMax() override;
  bool isNegative() const override { return words[2] < 0; }
  int32_t word(int32_t i) const override;
  void setInt(int32_t value) override;
  void setWord(int32_t i, int32_t w) override;
  void setLong(int64_t value) override;
  int32_t signedBits() const override;
  int32_t lowWord() const override { return words[0]; }
  void setMin() override;

 private:
  // Takes the assertion line to report, so a failure points at the calling operation.
  int32_t typeBits(int line) const;
};

class SymbolicNumber : public NumValue {
 protected:
  ~SymbolicNumber() = default;
};

// Supplies text and nothing else of NumValue, so asking it for a number, a type or a sign fails in
// the base class.
class NamedNumber final : public SymbolicNumber {
 public:
  explicit NamedNumber(Name n) : name(n) {}
  Name text() const override { return name; }
  Name name;
};

// Lets the kernel create values through the NumberFactory interface without knowing the classes
// here.
class NumFactory final : public NumberFactory {
 public:
  NumValue* namedNumber(const Name& name) override;
  NumValue* newValue(const IRType* type) override;
};

struct pcNum {
  static void init();
  static void setUp();
  static NumConstRecord* newInteger(IRType* type);
  // Like isNegative of the value classes, false for -0.0 and NaN.
  static bool isNegDouble(double v) { return v < 0.0; }
  static bool isNegFloat(float v) { return v < 0.0f; }
};

struct FloatOps {
  static bool isNaN(double d);
  static bool isInfinite(double d);
  static bool isNotNaN(double d) { return !isNaN(d); }
  static bool isNaNF(float f);
  static bool isInfiniteF(float f);
  static bool isNotNaNF(float f) { return !isNaNF(f); }
  // False whenever an operand is NaN, so a false answer does not prove a >= b; test with isNotNaN
  // first where that matters.
  static bool less(double a, double b) { return a < b; }
  static bool lessF(float a, float b) { return a < b; }
};

}  // namespace qjit::fe
