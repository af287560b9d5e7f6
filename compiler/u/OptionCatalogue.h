// The catalogued options of the code generator: boolean options (`BoolOption`)
// and integer or text options (`IntOption`). Each constant caches the value
// read the first time it is asked for, for the life of the process: the
// request that asks first decides for every later one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qjit::u {

class BoolOption {
 public:
  enum Ordinal : int32_t {
    BaadFoodFiller,
    TextGeneration,
    GenCallOrderProf,
    UseNewCompiler,
    DebugIrLogs,
    NeverInline,
    TextSerialization,
    BaselineAll,
    GenStackTrace,
    NoBackend,
    AlwaysDeserialize,
    VerboseProgress,
    VerboseCrashes,
    XCheckNull,
    XCheckIndex,
    XCheckArrStore,
    XCheckStack,
    NoReadMemOptAndExplosion,
    BackupPath,
    VirtualizeInterfaceCalls,
    GenerateEnrichmentChecks,
    kCount,
  };

  static BoolOption& of(Ordinal ordinal);
  // The 21 constants in ordinal order.
  static std::span<BoolOption> values();
  // The constant of that name (exact spelling), or none.
  static BoolOption* valueOf(std::string_view name);

  int32_t ordinal() const noexcept { return ordinal_; }
  // The store key: the constant's own name.
  std::string_view name() const noexcept { return name_; }
  bool isRead() const noexcept { return read_; }
  bool value() const noexcept { return value_; }
  void setValue(bool value) noexcept { value_ = value; }
  void markRead() noexcept { read_ = true; }

  constexpr BoolOption(int32_t ordinal, std::string_view name) : ordinal_(ordinal), name_(name) {}

 private:
  int32_t ordinal_;
  std::string_view name_;
  bool read_ = false;
  bool value_ = false;
};

class IntOption {
 public:
  enum Ordinal : int32_t {
    target_platform_os,
    target_platform_cpu,
    prj,
    IrLogsDir,
    HugeMethodsLimit,
    HugeClinitsLimit,
    HugeForInlineLimit,
    InlineLimit,
    InlineToLimit,
    ConsistencyCheckLevel,
    BaselineAllExceptClass,
    BaselineAllExceptMethod,
    Stats,
    StatsVerbose,
    InlineStat,
    OutputName,
    InlineBodySizeGapOfCDIBytes,
    InlineMaxWeightOfCDITicks,
    kCount,
  };

  static IntOption& of(Ordinal ordinal);
  static std::span<IntOption> values();
  static IntOption* valueOf(std::string_view name);

  int32_t ordinal() const noexcept { return ordinal_; }
  std::string_view name() const noexcept { return name_; }
  bool isNumeric() const noexcept { return numeric_; }
  bool isRead() const noexcept { return read_; }
  // The kept value and text: process-lived copies, none for an unset option.
  const std::optional<std::string>& value() const noexcept { return value_; }
  const std::optional<std::string>& text() const noexcept { return text_; }
  void setValue(std::optional<std::string> value) { value_ = std::move(value); }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }
  // Sets the read flag; answers true.
  bool markRead() noexcept {
    read_ = true;
    return true;
  }

  IntOption(int32_t ordinal, std::string_view name, bool numeric)
      : ordinal_(ordinal), name_(name), numeric_(numeric) {}

 private:
  int32_t ordinal_;
  std::string_view name_;
  bool numeric_;
  bool read_ = false;
  std::optional<std::string> value_;
  std::optional<std::string> text_;
};

}  // namespace qjit::u
