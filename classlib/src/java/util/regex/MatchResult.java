package java.util.regex;

/** The outcome of a match: the bounds and texts of the whole match and of its groups. */
public interface MatchResult {
  int start();

  int start(int group);

  int end();

  int end(int group);

  String group();

  String group(int group);

  int groupCount();
}
