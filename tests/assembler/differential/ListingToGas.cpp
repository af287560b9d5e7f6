/*
 * Translates listing lines into Intel-syntax source that GNU as accepts. A first pass gathers the
 * label names; a second renames labels, narrows registers for the 32-bit target, and then handles
 * each line by its form: label, comment, alignment, data or instruction. Instruction operands are
 * rewritten one at a time, with numbers turned into signed or 0x form and symbols into offsets or
 * rip-relative addresses.
 */
#include "tests/assembler/differential/ListingToGas.h"

#include <cctype>
#include <regex>
#include <set>
#include <string_view>

namespace qkrn::assembler::testing {

namespace {

// Only lowercase digits count, so the registers AH, BH, CH and DH are not taken for numbers.
const std::regex kHex(R"(\b([0-9a-f]+)H\b)");
const std::regex kFixup(R"(^(addr32|addr64|tdindex32|stringref32)\((.*)\)$)");
const std::regex kSt(R"(^ST([0-7])$)");
const std::regex kGpr64(R"(\bR(AX|CX|DX|BX|SP|BP|SI|DI)\b)");
// Group 1 is the optional width, group 2 the optional segment and group 3 the text inside the
// brackets.
const std::regex kMemory(
    R"(^(?:(BYTE|WORD|DWORD|QWORD|OWORD|TWORD|ADDRESS_WIDE) )?(?:(FS|GS):)?\[(.*)\]$)");
// Lets isSymbolName tell a base register inside brackets from a symbol.
const std::set<std::string, std::less<>> kRegisterNames = [] {
  std::set<std::string, std::less<>> names;
  for (const char* n : {"RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI", "EAX", "ECX", "EDX",
                        "EBX", "ESP", "EBP", "ESI", "EDI"}) {
    names.insert(n);
  }
  for (int i = 8; i < 16; ++i) names.insert("R" + std::to_string(i));
  return names;
}();

// A hexadecimal number as the signed value the listing means: eight digits
// are a 32-bit value, sixteen a 64-bit one.
std::string signedValue(const std::string& digits) {
  unsigned long long value = std::stoull(digits, nullptr, 16);
  // For example, fffffff8 is 4294967288, and subtracting 2^32 gives -8. Other lengths, such as 28,
  // stay unsigned and become 0x28.
  if (digits.size() == 8 && value >= 0x80000000ull) {
    return std::to_string(static_cast<long long>(value) - 0x100000000ll);
  }
  if (digits.size() == 16 && value >= 0x8000000000000000ull) {
    return std::to_string(static_cast<long long>(value));
  }
  return "0x" + digits;
}

// Copies the text between matches unchanged and converts each match, so "RBX + 10H" becomes "RBX +
// 0x10".
std::string replaceHex(const std::string& text) {
  std::string result;
  auto begin = std::sregex_iterator(text.begin(), text.end(), kHex);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    result += text.substr(last, static_cast<size_t>(it->position()) - last);
    result += signedValue((*it)[1]);
    last = static_cast<size_t>(it->position() + it->length());
  }
  return result + text.substr(last);
}

std::string widthPtr(const std::string& width, bool amd64) {
  if (width == "OWORD") return "XMMWORD PTR ";
  if (width == "TWORD") return "TBYTE PTR ";
  if (width == "ADDRESS_WIDE") return amd64 ? "QWORD PTR " : "DWORD PTR ";
  return width + " PTR ";
}

// The number test comes first because a number such as a0H also starts with a letter. Operators
// and decimal digits fail the test of the first character.
bool isSymbolName(const std::string& token) {
  if (std::regex_match(token, std::regex(R"([0-9a-f]+H)"))) return false;
  if (token.empty() || !(std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_')) {
    return false;
  }
  return kRegisterNames.find(token) == kRegisterNames.end();
}

std::string memory(const std::smatch& m, bool amd64) {
  std::string inside = m[3];
  bool hasSymbol = false;
  size_t start = 0;
  while (start < inside.size()) {
    size_t end = inside.find(' ', start);
    std::string token = inside.substr(start, end == std::string::npos ? end : end - start);
    // A scaled index such as RAX*4 is not in the register set and would pass for a symbol, so
    // tokens with a star are left out.
    if (token.find('*') == std::string::npos && isSymbolName(token)) hasSymbol = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A lone displacement is an absolute address; it prints as 32 bits.
  if (std::regex_match(inside, std::regex(R"([0-9a-f]+H)"))) {
    inside = signedValue(inside.substr(0, inside.size() - 1));
  } else {
    inside = replaceHex(inside);
  }
  size_t scale = inside.find("AddrSize");
  if (scale != std::string::npos) inside.replace(scale, 8, amd64 ? "8" : "4");
  // On the 64-bit target a symbol is addressed relative to rip: "ext_table + 8H" ends up as "[rip
  // + ext_table + 0x8]". Without rip, gas would encode an absolute address with another
  // relocation.
  if (hasSymbol && amd64) inside = "rip + " + inside;
  std::string text;
  if (m[1].matched) text += widthPtr(m[1], amd64);
  if (m[2].matched) text += std::string(m[2]) + ":";
  return text + "[" + inside + "]";
}

// Tries the special forms in turn and returns registers and label names unchanged. It sets addr64
// but never clears it, so the caller must start it at false and can share it among the operands of
// one instruction.
std::string operand(const std::string& op, bool amd64, bool& addr64) {
  std::smatch m;
  if (std::regex_match(op, m, kFixup)) {
    if (m[1] == "addr64") addr64 = true;
    return "OFFSET " + std::string(m[2]);
  }
  if (std::regex_match(op, m, kSt)) return "st(" + std::string(m[1]) + ")";
  if (std::regex_match(op, m, kMemory)) return memory(m, amd64);
  if (std::regex_match(op, std::regex(R"([0-9a-f]+H)"))) {
    return signedValue(op.substr(0, op.size() - 1));
  }
  return op;
}

// Data directives take a bare symbol, without OFFSET. Anything that is not a fixup must be a
// number ending in H, because the last character is cut off.
std::string dataOperand(const std::string& op) {
  std::smatch m;
  if (std::regex_match(op, m, kFixup)) return m[2];
  return signedValue(op.substr(0, op.size() - 1));
}

// Appends the suffix to every identifier of the line that names a label.
std::string renameLabels(const std::string& line, const std::set<std::string>& labels,
                         const std::string& suffix) {
  if (suffix.empty() || labels.empty()) return line;
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    // Compares whole words, so a label L1 does not alter L10. With the suffix _3, "JMP L1" becomes
    // "JMP L1_3".
    if (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_') {
      size_t j = i;
      while (j < line.size() &&
             (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
        ++j;
      std::string word = line.substr(i, j - i);
      out += word;
      if (labels.count(word) != 0) out += suffix;
      i = j;
    } else {
      out += line[i++];
    }
  }
  return out;
}

}  // namespace

std::string listingToGas(const std::vector<std::string>& listing, bool amd64, bool shortJumps,
                         const std::string& labelSuffix) {
  // Collected ahead of the translation because a jump can name a label that is bound further down.
  // The set keeps the names without the suffix.
  std::set<std::string> labels;
  for (const std::string& line : listing) {
    if (!line.empty() && line.back() == ':') labels.insert(line.substr(0, line.size() - 1));
  }
  std::string out;
  for (std::string line : listing) {
    line = renameLabels(line, labels, labelSuffix);
    // The listing shows 64-bit names for the 32-bit target too: "PUSH RBP" must reach gas as "PUSH
    // EBP".
    if (!amd64) line = std::regex_replace(line, kGpr64, "E$1");
    if (line.empty()) continue;
    if (line.back() == ':') {
      out += line + "\n";
      continue;
    }
    if (line.rfind("; ", 0) == 0) {
      // In gas's x86 syntax a semicolon separates statements, so the comment needs a hash sign
      // instead.
      out += "# " + line.substr(2) + "\n";
      continue;
    }
    if (line.rfind(".align ", 0) == 0) {
      std::string width = line.substr(7);
      int n = width == "BYTE"           ? 1
              : width == "WORD"         ? 2
              : width == "DWORD"        ? 4
              : width == "QWORD"        ? 8
              : width == "OWORD"        ? 16
              : width == "ADDRESS_WIDE" ? (amd64 ? 8 : 4)
                                        : 1;
      // The explicit fill byte makes the padding predictable: ".align OWORD" becomes ".balign 16,
      // 0x90".
      out += ".balign " + std::to_string(n) + ", 0x90\n";
      continue;
    }
    for (auto [from, to] : {std::pair{"db ", ".byte "}, std::pair{"dw ", ".word "},
                            std::pair{"dd ", ".long "}, std::pair{"dq ", ".quad "}}) {
      if (line.rfind(from, 0) == 0) {
        // Each prefix is three characters long. The result starts with a dot, so the next test
        // writes it out as a finished directive: "dw ffffH" becomes ".word 0xffff".
        line = std::string(to) + dataOperand(line.substr(3));
        break;
      }
    }
    if (line[0] == '.') {
      out += line + "\n";
      continue;
    }
    // An instruction: four spaces, the mnemonic, then the operands.
    size_t begin = line.find_first_not_of(' ');
    size_t end = line.find(' ', begin);
    std::string mnemonic = line.substr(begin, end == std::string::npos ? end : end - begin);
    std::vector<std::string> operands;
    if (end != std::string::npos) {
      std::string rest = line.substr(line.find_first_not_of(' ', end));
      size_t start = 0;
      while (true) {
        // The split ignores brackets, so an operand must not contain a comma followed by a space.
        size_t comma = rest.find(", ", start);
        operands.push_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
      }
    }
    bool addr64 = false;
    std::string text;
    for (size_t i = 0; i < operands.size(); ++i) {
      text += (i == 0 ? " " : ", ") + operand(operands[i], amd64, addr64);
    }
    // movabs makes gas use the eight-byte immediate that a 64-bit address needs.
    if (addr64 && mnemonic == "MOV") mnemonic = "movabs";
    // gas writes "ret 0" with its count; the listing's RET 0H is the plain return.
    if (mnemonic == "RET" && text == " 0x0") text.clear();
    bool jump = mnemonic[0] == 'J' || mnemonic == "CALL";
    // Without short jumps the emitter keeps long forms, while gas would shorten a jump to a near
    // label; the prefix holds it to 32 bits. The operand already carries the suffix, which is cut
    // off for the lookup, so skip_2 is found as skip.
    if (jump && !shortJumps && operands.size() == 1 &&
        labels.count(operands[0].substr(0, operands[0].size() - labelSuffix.size())) != 0) {
      mnemonic = "{disp32} " + mnemonic;
    }
    out += mnemonic + text + "\n";
  }
  return out;
}

}  // namespace qkrn::assembler::testing
