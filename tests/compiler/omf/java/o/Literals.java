package o;

// String constants of every width: empty, ASCII, Latin-1, beyond Latin-1,
// a surrogate pair and a lone surrogate.
public class Literals {
  public static String[] all() {
    return new String[] {"", "plain", "caf\u00e9", "\u20ac100", "\uD83D\uDE00", "\uDC00x"};
  }
}
