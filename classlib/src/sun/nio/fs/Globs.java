package sun.nio.fs;

import java.util.regex.PatternSyntaxException;

/**
 * Glob patterns as regular expressions over "/"-separated paths: '*' any run of chars within
 * a name, '**' across names, '?' one char of a name, [...] a char class ('!' negates, '-' a
 * range, never '/'), {a,b} alternatives (not nested), '\' escapes the next char.
 */
final class Globs {
  private static final String REGEX_META = ".^$+{[]|()";
  private static final String GLOB_META = "\\*?[{";

  private Globs() {}

  private static boolean isRegexMeta(char c) {
    return REGEX_META.indexOf(c) >= 0;
  }

  private static boolean isGlobMeta(char c) {
    return GLOB_META.indexOf(c) >= 0;
  }

  static String toRegex(String glob) {
    boolean inGroup = false;
    StringBuilder regex = new StringBuilder("^");
    int i = 0;
    int n = glob.length();
    while (i < n) {
      char c = glob.charAt(i++);
      switch (c) {
        case '\\':
          if (i == n) {
            throw new PatternSyntaxException("No character to escape", glob, i - 1);
          }
          char next = glob.charAt(i++);
          if (isGlobMeta(next) || isRegexMeta(next)) {
            regex.append('\\');
          }
          regex.append(next);
          break;
        case '/':
          regex.append(c);
          break;
        case '[':
          regex.append("[[^/]&&[");
          if (i < n && glob.charAt(i) == '^') {
            regex.append("\\^");
            i++;
          } else {
            if (i < n && glob.charAt(i) == '!') {
              regex.append('^');
              i++;
            }
            if (i < n && glob.charAt(i) == '-') {
              regex.append('-');
              i++;
            }
          }
          boolean hasRangeStart = false;
          char last = 0;
          while (i < n) {
            c = glob.charAt(i++);
            if (c == ']') {
              break;
            }
            if (c == '/') {
              throw new PatternSyntaxException("Explicit 'name separator' in class", glob,
                  i - 1);
            }
            if (c == '\\' || c == '[' || (c == '&' && i < n && glob.charAt(i) == '&')) {
              regex.append('\\');
            }
            regex.append(c);
            if (c == '-') {
              if (!hasRangeStart) {
                throw new PatternSyntaxException("Invalid range", glob, i - 1);
              }
              if (i == n) {
                break;
              }
              c = glob.charAt(i++);
              if (c < last) {
                throw new PatternSyntaxException("Invalid range", glob, i - 3);
              }
              regex.append(c);
              hasRangeStart = false;
            } else {
              hasRangeStart = true;
              last = c;
            }
          }
          if (c != ']') {
            throw new PatternSyntaxException("Missing ']", glob, i - 1);
          }
          regex.append("]]");
          break;
        case '{':
          if (inGroup) {
            throw new PatternSyntaxException("Cannot nest groups", glob, i - 1);
          }
          regex.append("(?:(?:");
          inGroup = true;
          break;
        case '}':
          if (inGroup) {
            regex.append("))");
            inGroup = false;
          } else {
            regex.append('}');
          }
          break;
        case ',':
          regex.append(inGroup ? ")|(?:" : ",");
          break;
        case '*':
          if (i < n && glob.charAt(i) == '*') {
            regex.append(".*");
            i++;
          } else {
            regex.append("[^/]*");
          }
          break;
        case '?':
          regex.append("[^/]");
          break;
        default:
          if (isRegexMeta(c)) {
            regex.append('\\');
          }
          regex.append(c);
      }
    }
    if (inGroup) {
      throw new PatternSyntaxException("Missing '}", glob, i - 1);
    }
    return regex.append('$').toString();
  }
}
