package java.lang;

import java.util.ArrayList;
import java.util.regex.Pattern;

/**
 * The bodies of String's regular-expression members, loaded on their first use so that String
 * itself stays thin. A split on one ordinary character (or on a backslash and one character that
 * is neither a letter nor a digit) scans for it directly and compiles no Pattern.
 */
final class StringRegex {
  private static final String META = ".$|()[{^?*+\\";

  private StringRegex() {}

  static String[] split(String s, String regex, int limit) {
    int ch = -1;
    if (regex.length() == 1 && META.indexOf(regex.charAt(0)) < 0) {
      ch = regex.charAt(0);
    } else if (regex.length() == 2 && regex.charAt(0) == '\\') {
      char c = regex.charAt(1);
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ch = c;
      }
    }
    if (ch < 0 || Character.isSurrogate((char) ch)) {
      return Pattern.compile(regex).split(s, limit);
    }
    ArrayList<String> parts = new ArrayList<String>();
    int index = 0;
    int at;
    while ((at = s.indexOf(ch, index)) >= 0) {
      if (limit > 0 && parts.size() == limit - 1) {
        break;
      }
      parts.add(s.substring(index, at));
      index = at + 1;
    }
    if (index == 0) {
      return new String[] {s};
    }
    parts.add(s.substring(index));
    int size = parts.size();
    if (limit == 0) {
      while (size > 0 && parts.get(size - 1).isEmpty()) {
        size--;
      }
    }
    return parts.subList(0, size).toArray(new String[size]);
  }

  static boolean matches(String s, String regex) {
    return Pattern.matches(regex, s);
  }

  static String replaceAll(String s, String regex, String replacement) {
    return Pattern.compile(regex).matcher(s).replaceAll(replacement);
  }

  static String replaceFirst(String s, String regex, String replacement) {
    return Pattern.compile(regex).matcher(s).replaceFirst(replacement);
  }
}
