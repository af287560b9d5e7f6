/** String switch (hash collisions, null, fall-through), char and int switches, autoboxing. */
public class Switches {
  static String kind(String s) {
    switch (s) {
      case "Aa":
        return "Aa";
      case "BB": // the same hash code as "Aa"
        return "BB";
      case "":
        return "empty";
      case "one":
      case "uno":
        return "1";
      case "two":
        return "2";
      default:
        return "other(" + s + ")";
    }
  }

  static int fallThrough(int n) {
    int steps = 0;
    switch (n) {
      case 1:
        steps += 1;
      case 2:
        steps += 10;
        break;
      case 1000000:
        steps = -1;
        break;
      case -5:
        steps = -5;
      default:
        steps += 100;
    }
    return steps;
  }

  static String charClass(char c) {
    switch (c) {
      case 'a':
      case 'e':
      case 'i':
      case 'o':
      case 'u':
        return "vowel";
      case '\u00e9':
        return "accented";
      default:
        return Character.isDigit(c) ? "digit" : "other";
    }
  }

  public static void main(String[] args) {
    String[] inputs = {"Aa", "BB", "", "one", "uno", "two", "three", "C#", "ONE"};
    StringBuilder out = new StringBuilder();
    for (String s : inputs) {
      out.append(kind(s)).append(' ');
    }
    System.out.println(out);
    try {
      kind(null);
    } catch (NullPointerException e) {
      System.out.println("null switch: NullPointerException");
    }
    for (int n : new int[] {1, 2, 3, 1000000, -5, Integer.MIN_VALUE}) {
      System.out.print(fallThrough(n) + " ");
    }
    System.out.println();
    for (char c : "ae9x\u00e9".toCharArray()) {
      System.out.print(charClass(c) + " ");
    }
    System.out.println();
    Integer boxed = 2;
    switch (boxed) {
      case 2:
        System.out.println("boxed 2");
        break;
      default:
        System.out.println("boxed other");
    }
  }
}
