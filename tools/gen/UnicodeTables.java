import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * Writes the class library's Unicode tables, for Java SE 8's Unicode 6.2, from the Unicode
 * Character Database files of Debian's unicode-data package (a later Unicode version):
 *
 * <ul>
 *   <li>{@code UnicodeProperties.java}: per code point the general category, bidirectional
 *       class, mirroring, Other_Lowercase, Other_Uppercase, Alphabetic, Ideographic, the
 *       numeric value and the simple case mappings, in a three-stage table of property records;
 *       the unconditional SpecialCasing mappings; the block and script ranges.</li>
 *   <li>{@code UnicodeNames.java}: the character names, as words of a shared dictionary.</li>
 * </ul>
 *
 * The data are cut back to 6.2: only code points that DerivedAge assigns by 6.2 are kept, case
 * mappings to later code points are dropped, only blocks and scripts that hold a 6.2 code point
 * are kept, and the values that changed after 6.2 are restored from the list {@link #RESTORED}.
 * Nothing here reads the running java's Character data.
 *
 * Usage: java tools/gen/UnicodeTables.java UCD_DIR OUT_DIR
 * (OUT_DIR receives com/corvantis/vex/unicode/*.java).
 */
public final class UnicodeTables {
  private UnicodeTables() {}

  static final int MAX = 0x10FFFF;
  static final int[] VERSION = {6, 2};

  /**
   * Values that a later Unicode version changed for a code point assigned by 6.2, restored to
   * their 6.2 value: code point, property, 6.2 value, version of the change.
   */
  static final String[][] RESTORED = {
    // MONGOLIAN VOWEL SEPARATOR was a space separator (bidi WS) until 6.3 made it a format
    // character (bidi BN); Java 8 counts it as whitespace.
    {"180E", "gc", "Zs", "6.3"},
    {"180E", "bc", "WS", "6.3"},
    // MONGOLIAN LETTER ALI GALI BALUDA and ALI GALI THREE BALUDA were other letters until 9.0
    // made them non-spacing marks (and Other_ID_Start, so that they stay identifier starts).
    {"1885", "gc", "Lo", "9.0"},
    {"1885", "bc", "L", "9.0"},
    {"1886", "gc", "Lo", "9.0"},
    {"1886", "bc", "L", "9.0"},
    // HANUNOO SIGN PAMUDPOD was a non-spacing mark (bidi NSM) until a version after 13.0 made
    // it a spacing mark (bidi L); java 17's 13.0 data still have the 6.2 values.
    {"1734", "gc", "Mn", "after 13.0"},
    {"1734", "bc", "NSM", "after 13.0"},
    // Four signs became Other_Alphabetic and one modifier letter Other_Lowercase after 13.0.
    {"0F82", "Other_Alphabetic", "N", "after 13.0"},
    {"0F83", "Other_Alphabetic", "N", "after 13.0"},
    {"11080", "Other_Alphabetic", "N", "after 13.0"},
    {"11081", "Other_Alphabetic", "N", "after 13.0"},
    {"10FC", "Other_Lowercase", "N", "after 13.0"},
  };

  static final String[] CATEGORIES = {
    "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp",
    "Cc", "Cf", "", "Co", "Cs", "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf"
  };

  /** Java's directionality constants, 0 to 18, by the UCD's short names. */
  static final String[] BIDI = {
    "L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON", "LRE", "LRO",
    "RLE", "RLO", "PDF"
  };

  /** Java's field names for the blocks whose Unicode names changed after Java named them. */
  static final String[][] BLOCK_FIELDS = {
    {"Greek and Coptic", "GREEK"},
    {"Cyrillic Supplement", "CYRILLIC_SUPPLEMENTARY"},
    {"Combining Diacritical Marks for Symbols", "COMBINING_MARKS_FOR_SYMBOLS"},
  };

  static Path ucd;
  static boolean[] assigned = new boolean[MAX + 1];

  static List<String[]> rows(String file) throws IOException {
    List<String[]> out = new ArrayList<>();
    for (String line : Files.readAllLines(ucd.resolve(file), StandardCharsets.UTF_8)) {
      int hash = line.indexOf('#');
      if (hash >= 0) line = line.substring(0, hash);
      if (line.isBlank()) continue;
      String[] f = line.split(";", -1);
      for (int i = 0; i < f.length; i++) f[i] = f[i].trim();
      out.add(f);
    }
    return out;
  }

  static int[] range(String field) {
    int dots = field.indexOf("..");
    if (dots < 0) {
      int c = Integer.parseInt(field, 16);
      return new int[] {c, c};
    }
    return new int[] {Integer.parseInt(field.substring(0, dots), 16),
        Integer.parseInt(field.substring(dots + 2), 16)};
  }

  static boolean byVersion(String v) {
    String[] p = v.split("\\.");
    int major = Integer.parseInt(p[0]);
    int minor = Integer.parseInt(p[1]);
    return major < VERSION[0] || (major == VERSION[0] && minor <= VERSION[1]);
  }

  static int index(String[] names, String name) {
    for (int i = 0; i < names.length; i++) {
      if (names[i].equals(name)) return i;
    }
    throw new IllegalStateException("unknown value " + name);
  }

  static boolean[] property(String file, String name) throws IOException {
    boolean[] has = new boolean[MAX + 1];
    boolean seen = false;
    for (String[] f : rows(file)) {
      if (!f[1].equals(name)) continue;
      seen = true;
      int[] r = range(f[0]);
      for (int c = r[0]; c <= r[1]; c++) has[c] = assigned[c];
    }
    if (!seen) throw new IllegalStateException(file + " has no " + name);
    return has;
  }

  public static void main(String[] args) throws IOException {
    if (args.length != 2) {
      System.err.println("usage: UnicodeTables UCD_DIR OUT_DIR");
      System.exit(2);
    }
    ucd = Path.of(args[0]);
    Path out = Path.of(args[1]).resolve("com/corvantis/vex/unicode");
    Files.createDirectories(out);

    for (String[] f : rows("DerivedAge.txt")) {
      if (!byVersion(f[1])) continue;
      int[] r = range(f[0]);
      for (int c = r[0]; c <= r[1]; c++) assigned[c] = true;
    }

    int[] type = new int[MAX + 1];
    int[] bidi = new int[MAX + 1];
    boolean[] mirrored = new boolean[MAX + 1];
    int[] upper = new int[MAX + 1];
    int[] lower = new int[MAX + 1];
    int[] title = new int[MAX + 1];
    String[] numeric = new String[MAX + 1];
    TreeMap<Integer, String> names = new TreeMap<>();
    for (int c = 0; c <= MAX; c++) {
      bidi[c] = -1;
      upper[c] = lower[c] = title[c] = c;
    }
    int first = -1;
    for (String[] f : rows("UnicodeData.txt")) {
      int c = Integer.parseInt(f[0], 16);
      String name = f[1];
      int from = c;
      if (name.endsWith(", First>")) {
        first = c;
        continue;
      }
      if (name.endsWith(", Last>")) {
        from = first;
      } else if (name.equals("<control>")) {
        if (!f[10].isEmpty()) names.put(c, f[10]);
      } else {
        names.put(c, name);
      }
      for (int k = from; k <= c; k++) {
        if (!assigned[k]) continue;
        type[k] = index(CATEGORIES, f[2]);
        bidi[k] = index(BIDI, f[4]);
        mirrored[k] = f[9].equals("Y");
        if (!f[8].isEmpty()) numeric[k] = f[8];
        int u = f[12].isEmpty() ? k : Integer.parseInt(f[12], 16);
        int l = f[13].isEmpty() ? k : Integer.parseInt(f[13], 16);
        int t = f[14].isEmpty() ? u : Integer.parseInt(f[14], 16);
        // A mapping to a code point that 6.2 did not have did not exist in 6.2.
        upper[k] = assigned[u] ? u : k;
        lower[k] = assigned[l] ? l : k;
        title[k] = assigned[t] ? t : k;
      }
    }
    names.keySet().removeIf(c -> !assigned[c]);
    boolean[] otherLower = property("PropList.txt", "Other_Lowercase");
    boolean[] otherUpper = property("PropList.txt", "Other_Uppercase");
    boolean[] ideographic = property("PropList.txt", "Ideographic");
    boolean[] otherAlphabetic = property("PropList.txt", "Other_Alphabetic");
    for (String[] r : RESTORED) {
      int c = Integer.parseInt(r[0], 16);
      switch (r[1]) {
        case "gc": type[c] = index(CATEGORIES, r[2]); break;
        case "bc": bidi[c] = index(BIDI, r[2]); break;
        case "Other_Alphabetic": otherAlphabetic[c] = r[2].equals("Y"); break;
        case "Other_Lowercase": otherLower[c] = r[2].equals("Y"); break;
        default: throw new IllegalStateException("property " + r[1]);
      }
    }

    // Numeric values: an index into a list of integers (-2 for a value that is not a
    // non-negative int).
    List<Integer> numbers = new ArrayList<>();
    Map<Integer, Integer> numberIndex = new HashMap<>();
    numbers.add(-1);

    Map<String, Integer> recordIndex = new LinkedHashMap<>();
    List<int[]> records = new ArrayList<>();
    char[] recordOf = new char[MAX + 1];
    for (int c = 0; c <= MAX; c++) {
      int n = 0;
      if (numeric[c] != null) {
        int v;
        if (numeric[c].contains("/") || numeric[c].startsWith("-")) {
          v = -2;
        } else {
          long value = Long.parseLong(numeric[c]);
          v = value > Integer.MAX_VALUE ? -2 : (int) value;
        }
        Integer at = numberIndex.get(v);
        if (at == null) {
          at = numbers.size();
          numbers.add(v);
          numberIndex.put(v, at);
        }
        n = at;
      }
      int t = type[c];
      boolean alphabetic = (t >= 1 && t <= 5) || t == 10 || otherAlphabetic[c];
      int props = t | ((bidi[c] + 1) << 5) | (mirrored[c] ? 1 << 10 : 0)
          | (otherLower[c] ? 1 << 11 : 0) | (otherUpper[c] ? 1 << 12 : 0)
          | (alphabetic ? 1 << 13 : 0) | (ideographic[c] ? 1 << 14 : 0) | (n << 16);
      int[] rec = {props, upper[c] - c, lower[c] - c, title[c] - c};
      String key = rec[0] + "," + rec[1] + "," + rec[2] + "," + rec[3];
      Integer at = recordIndex.get(key);
      if (at == null) {
        at = records.size();
        records.add(rec);
        recordIndex.put(key, at);
      }
      recordOf[c] = (char) (int) at;
    }
    if (numbers.size() > 256 || records.size() > 0xFFFF) {
      throw new IllegalStateException("tables outgrow their fields");
    }

    // Three-stage table, the block sizes that make it smallest: the record numbers in
    // deduplicated blocks of 1 << low (STAGE3), their block numbers in deduplicated blocks of
    // 1 << middle (STAGE2), and those blocks' numbers by code point >> (low + middle) (STAGE1).
    int bestLow = 0;
    int bestMiddle = 0;
    int bestSize = Integer.MAX_VALUE;
    char[][] best = null;
    for (int low = 3; low <= 8; low++) {
      char[][] inner = split(recordOf, low);
      for (int middle = 2; middle <= 8; middle++) {
        char[][] outer = split(inner[0], middle);
        int bytes = utf8(outer[0]) + utf8(outer[1]) + utf8(inner[1]);
        if (bytes < bestSize) {
          bestSize = bytes;
          bestLow = low;
          bestMiddle = middle;
          best = new char[][] {outer[0], outer[1], inner[1]};
        }
      }
    }

    StringBuilder recordChars = new StringBuilder();
    for (int[] rec : records) {
      for (int v : rec) recordChars.append((char) (v >>> 16)).append((char) v);
    }
    int[] numberArray = new int[numbers.size()];
    for (int i = 0; i < numberArray.length; i++) numberArray[i] = numbers.get(i);

    // Unconditional special casings with more than one character (the conditional and
    // language-bound lines are the library's code).
    // In code-point order, for a binary search.
    TreeMap<Integer, String> specials = new TreeMap<>();
    for (String[] f : rows("SpecialCasing.txt")) {
      if (!f[4].isEmpty()) continue;
      int c = Integer.parseInt(f[0], 16);
      if (!assigned[c]) continue;
      String lowerS = chars(f[1]);
      String upperS = chars(f[3]);
      if (upperS.codePointCount(0, upperS.length()) > 1 || lowerS.codePointCount(0, lowerS.length()) > 1) {
        // The lower form, then the upper form, each behind its length.
        specials.put(c, (char) lowerS.length() + lowerS + (char) upperS.length() + upperS);
      }
    }
    StringBuilder special = new StringBuilder();
    for (Map.Entry<Integer, String> e : specials.entrySet()) {
      point(special, e.getKey());
      special.append(e.getValue());
    }

    // Blocks: start, end and names, for the blocks that hold a 6.2 code point.
    StringBuilder blockRanges = new StringBuilder();
    List<String> blockNames = new ArrayList<>();
    List<String> blockFields = new ArrayList<>();
    for (String[] f : rows("Blocks.txt")) {
      int[] r = range(f[0]);
      boolean used = false;
      for (int c = r[0]; c <= r[1] && !used; c++) used = assigned[c];
      if (!used) continue;
      point(blockRanges, r[0]);
      point(blockRanges, r[1]);
      blockNames.add(f[1]);
      String field = f[1].toUpperCase(java.util.Locale.ROOT).replace(' ', '_').replace('-', '_');
      for (String[] b : BLOCK_FIELDS) {
        if (b[0].equals(f[1])) field = b[1];
      }
      blockFields.add(field);
    }

    // Scripts: the long names in the order of first appearance is not Java's order; the
    // library lists its constants, the table gives each range the script's long name's index
    // into the sorted name list below.
    Map<String, String> scriptShort = new HashMap<>();
    for (String[] f : rows("PropertyValueAliases.txt")) {
      if (f[0].equals("sc")) scriptShort.put(f[2], f[1]);
    }
    int[] scriptOf = new int[MAX + 1];
    List<String> scriptNames = new ArrayList<>();
    java.util.Arrays.fill(scriptOf, -1);
    for (String[] f : rows("Scripts.txt")) {
      int[] r = range(f[0]);
      int s = scriptNames.indexOf(f[1]);
      for (int c = r[0]; c <= r[1]; c++) {
        if (!assigned[c]) continue;
        if (s < 0) {
          s = scriptNames.size();
          scriptNames.add(f[1]);
        }
        scriptOf[c] = s;
      }
    }
    StringBuilder scriptRanges = new StringBuilder();
    int prev = -2;
    for (int c = 0; c <= MAX; c++) {
      if (scriptOf[c] != prev) {
        point(scriptRanges, c);
        scriptRanges.append((char) (scriptOf[c] + 1));
        prev = scriptOf[c];
      }
    }
    StringBuilder scriptList = new StringBuilder();
    for (String s : scriptNames) {
      scriptList.append(s.toUpperCase(java.util.Locale.ROOT)).append(' ')
          .append(scriptShort.get(s).toUpperCase(java.util.Locale.ROOT)).append(' ');
    }

    StringBuilder blockList = new StringBuilder();
    for (int i = 0; i < blockNames.size(); i++) {
      blockList.append(blockFields.get(i)).append(';').append(blockNames.get(i)).append(';');
    }

    StringBuilder src = new StringBuilder();
    src.append("// Generated by tools/gen/UnicodeTables.java from the Unicode Character Database,\n");
    src.append("// cut back to Unicode 6.2. Do not edit.\n");
    src.append("package com.corvantis.vex.unicode;\n\n");
    src.append("/** The Unicode 6.2 character properties, decoded once from string constants. */\n");
    src.append("public final class UnicodeProperties {\n");
    src.append("  private UnicodeProperties() {}\n\n");
    src.append("  /** Log2 of the size of a STAGE3 block. */\n");
    src.append("  public static final int LOW = ").append(bestLow).append(";\n");
    src.append("  /** Log2 of the size of a STAGE2 block. */\n");
    src.append("  public static final int MIDDLE = ").append(bestMiddle).append(";\n");
    src.append("  /** Code point >> (LOW + MIDDLE) to a STAGE2 block number. */\n");
    constant(src, "STAGE1", best[0]);
    src.append("  /** STAGE2 blocks: STAGE3 block numbers. */\n");
    constant(src, "STAGE2", best[1]);
    src.append("  /** STAGE3 blocks: record numbers. */\n");
    constant(src, "STAGE3", best[2]);
    src.append("  /**\n   * The records: four ints each (as char pairs, high first): the properties (bits 0-4\n"
        + "   * category, 5-9 directionality + 1, 10 mirrored, 11 Other_Lowercase, 12 Other_Uppercase,\n"
        + "   * 13 Alphabetic, 14 Ideographic, 16-23 index into NUMBERS), then the upper-case,\n"
        + "   * lower-case and title-case mappings as differences.\n   */\n");
    constant(src, "RECORDS", recordChars.toString().toCharArray());
    src.append("  /** Numeric values: -1 none, -2 not a non-negative int. */\n");
    src.append("  public static final int[] NUMBERS = {");
    for (int i = 0; i < numberArray.length; i++) {
      if (i % 12 == 0) src.append("\n     ");
      src.append(' ').append(numberArray[i]).append(',');
    }
    src.append("\n  };\n");
    src.append("  /**\n   * Unconditional case mappings to several chars: the code point (two chars, high half first),\n"
        + "   * the length and chars of its lower-case form, the length and chars of its upper-case form.\n   */\n");
    constant(src, "SPECIAL_CASING", special.toString().toCharArray());
    src.append("  /** Each block's first and last code point (two chars each, high half first), in order. */\n");
    constant(src, "BLOCK_RANGES", blockRanges.toString().toCharArray());
    // Not a constant expression, so that readers do not each carry a copy of the text.
    src.append("  /** Each block's Java field name and Unicode name, ';'-separated. */\n");
    src.append("  public static final String BLOCK_NAMES = new String(\n");
    literal(src, blockList.toString());
    src.append(");\n");
    src.append("  /** Script runs: start (two chars, high half first), then script number + 1 (0: unknown). */\n");
    constant(src, "SCRIPT_RUNS", scriptRanges.toString().toCharArray());
    src.append("  /** Script numbers to long and short names, space-separated, in upper case. */\n");
    src.append("  public static final String SCRIPT_NAMES = new String(\n");
    literal(src, scriptList.toString());
    src.append(");\n");
    src.append("}\n");
    Files.writeString(out.resolve("UnicodeProperties.java"), src.toString());

    writeNames(out, names);
    System.err.println("UnicodeTables: blocks of " + (1 << bestLow) + " and " + (1 << bestMiddle)
        + ", " + bestSize + " bytes, " + records.size() + " records, " + blockNames.size() + " blocks, "
        + scriptNames.size() + " scripts, " + names.size() + " names");
  }

  /** A code point as two chars, high half first. */
  static void point(StringBuilder sb, int c) {
    sb.append((char) (c >>> 16)).append((char) c);
  }

  static String chars(String field) {
    StringBuilder sb = new StringBuilder();
    for (String h : field.trim().split(" +")) {
      if (!h.isEmpty()) sb.appendCodePoint(Integer.parseInt(h, 16));
    }
    return sb.toString();
  }

  /** Names as word numbers: a dictionary of words, then per code point its word list. */
  static final String COMPATIBILITY_PREFIX = "CJK COMPATIBILITY IDEOGRAPH-";

  static void writeNames(Path out, TreeMap<Integer, String> names) throws IOException {
    // The compatibility ideographs' names are their numbers: kept as ranges instead of words.
    StringBuilder ideographs = new StringBuilder();
    int runStart = -1;
    int runEnd = -2;
    for (java.util.Iterator<Map.Entry<Integer, String>> it = names.entrySet().iterator();
        it.hasNext();) {
      Map.Entry<Integer, String> e = it.next();
      int c = e.getKey();
      if (!e.getValue().equals(COMPATIBILITY_PREFIX + Integer.toHexString(c).toUpperCase(java.util.Locale.ROOT))) {
        continue;
      }
      it.remove();
      if (c != runEnd + 1) {
        if (runStart >= 0) {
          point(ideographs, runStart);
          point(ideographs, runEnd);
        }
        runStart = c;
      }
      runEnd = c;
    }
    if (runStart >= 0) {
      point(ideographs, runStart);
      point(ideographs, runEnd);
    }
    Map<String, Integer> count = new HashMap<>();
    for (String n : names.values()) {
      for (String w : n.split(" ")) count.merge(w, 1, Integer::sum);
    }
    List<String> words = new ArrayList<>(count.keySet());
    words.sort((a, b) -> {
      int d = count.get(b) - count.get(a);
      return d != 0 ? d : a.compareTo(b);
    });
    Map<String, Integer> wordIndex = new HashMap<>();
    StringBuilder dict = new StringBuilder();
    for (int i = 0; i < words.size(); i++) {
      wordIndex.put(words.get(i), i);
      dict.append(words.get(i)).append(' ');
    }
    // Entries in code-point order: the distance from the previous named code point (one char),
    // how many leading words the name shares with the previous name, how many words follow,
    // then their numbers (one char each).
    StringBuilder entries = new StringBuilder();
    int prev = -1;
    String[] prevWords = {};
    for (Map.Entry<Integer, String> e : names.entrySet()) {
      int gap = e.getKey() - prev;
      if (gap >= 0x8000) {
        entries.append((char) (0x8000 | (gap >>> 15))).append((char) (gap & 0x7FFF));
      } else {
        entries.append((char) gap);
      }
      String[] ws = e.getValue().split(" ");
      int shared = 0;
      while (shared < ws.length && shared < prevWords.length && ws[shared].equals(prevWords[shared])) {
        shared++;
      }
      entries.append((char) shared).append((char) (ws.length - shared));
      for (int k = shared; k < ws.length; k++) entries.append((char) (int) wordIndex.get(ws[k]));
      prev = e.getKey();
      prevWords = ws;
    }
    StringBuilder src = new StringBuilder();
    src.append("// Generated by tools/gen/UnicodeTables.java from the Unicode Character Database,\n");
    src.append("// cut back to Unicode 6.2. Do not edit.\n");
    src.append("package com.corvantis.vex.unicode;\n\n");
    src.append("/** The Unicode 6.2 character names, loaded on the first name asked. */\n");
    src.append("public final class UnicodeNames {\n");
    src.append("  private UnicodeNames() {}\n\n");
    src.append("  /** The words, space-separated, most frequent first. */\n");
    constant(src, "WORDS", dict.toString().toCharArray());
    src.append("  /**\n   * Per named code point in order: its distance from the previous one (one char below\n"
        + "   * 0x8000, else two: 0x8000 | high 15 bits, low 15 bits), the number of leading words it\n"
        + "   * shares with the previous name, the number of its other words, their numbers.\n   */\n");
    constant(src, "ENTRIES", entries.toString().toCharArray());
    src.append("  /**\n   * The ranges (first and last, two chars each, high half first) whose names are\n"
        + "   * \"" + COMPATIBILITY_PREFIX + "\" and the code point in hexadecimal.\n   */\n");
    constant(src, "COMPATIBILITY_IDEOGRAPHS", ideographs.toString().toCharArray());
    src.append("}\n");
    Files.writeString(out.resolve("UnicodeNames.java"), src.toString());
  }

  /**
   * values cut into blocks of 1 << shift, equal blocks stored once: {the block number of each
   * block, the stored blocks one after another}.
   */
  static char[][] split(char[] values, int shift) {
    int size = 1 << shift;
    Map<String, Integer> blocks = new HashMap<>();
    StringBuilder stored = new StringBuilder();
    char[] index = new char[values.length >> shift];
    for (int b = 0; b < index.length; b++) {
      String block = new String(values, b << shift, size);
      Integer at = blocks.get(block);
      if (at == null) {
        at = blocks.size();
        blocks.put(block, at);
        stored.append(block);
      }
      index[b] = (char) (int) at;
    }
    return new char[][] {index, stored.toString().toCharArray()};
  }

  static int utf8(char[] cs) {
    int n = 0;
    for (char c : cs) n += c == 0 ? 2 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    return n;
  }

  /**
   * A char array as concatenated string constants, each under the class file's 65535-byte
   * limit and at most 25,000 chars (one string record of an object module holds 51,199 bytes of
   * UTF-16), decoded once when the class loads.
   */
  static void constant(StringBuilder src, String name, char[] cs) {
    List<String> parts = new ArrayList<>();
    int start = 0;
    int bytes = 0;
    for (int i = 0; i < cs.length; i++) {
      char c = cs[i];
      int b = c == 0 ? 2 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
      if (bytes + b > 60000 || i - start >= 25000) {
        parts.add(new String(cs, start, i - start));
        start = i;
        bytes = 0;
      }
      bytes += b;
    }
    parts.add(new String(cs, start, cs.length - start));
    src.append("  public static final char[] ").append(name).append(" = join(\n");
    for (int p = 0; p < parts.size(); p++) {
      literal(src, parts.get(p));
      src.append(p + 1 < parts.size() ? ",\n" : ");\n");
    }
    if (!src.toString().contains("static char[] join(")) {
      src.append("\n  private static char[] join(String... parts) {\n"
          + "    int n = 0;\n"
          + "    for (String p : parts) {\n"
          + "      n += p.length();\n"
          + "    }\n"
          + "    char[] out = new char[n];\n"
          + "    int at = 0;\n"
          + "    for (String p : parts) {\n"
          + "      p.getChars(0, p.length(), out, at);\n"
          + "      at += p.length();\n"
          + "    }\n"
          + "    return out;\n"
          + "  }\n\n");
    }
  }

  /** A Java string literal with every char outside printable ASCII escaped, in lines of 100. */
  static void literal(StringBuilder src, String s) {
    StringBuilder line = new StringBuilder("      \"");
    boolean firstLine = true;
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        line.append(c);
      } else if (c == '\n') {
        line.append("\\n");
      } else if (c == '\r') {
        line.append("\\r");
      } else if (c == '"') {
        line.append("\\\"");
      } else if (c == '\\') {
        line.append("\\\\");
      } else {
        // Java reads \\u escapes before it reads literals, hence the four above.
        line.append(String.format("\\u%04x", (int) c));
      }
      if (line.length() > 96) {
        src.append(firstLine ? "" : "\n          + ").append(firstLine ? line : line.substring(6)).append('"');
        firstLine = false;
        line = new StringBuilder("      \"");
      }
    }
    if (line.length() > 7 || firstLine) {
      src.append(firstLine ? "" : "\n          + ").append(firstLine ? line : line.substring(6)).append('"');
    }
  }
}
