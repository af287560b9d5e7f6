/** Enums: values, valueOf, ordinals, switches, constant bodies, and string switches. */
public class Enums {
  enum Planet {
    MERCURY(3),
    VENUS(6),
    EARTH(6) {
      @Override
      String describe() {
        return "home";
      }
    };

    final int size;

    Planet(int size) {
      this.size = size;
    }

    String describe() {
      return name().toLowerCase();
    }
  }

  enum Empty {}

  static String kind(String s) {
    switch (s) {
      case "Aa":
        return "Aa";
      case "BB":
        return "BB (same hash as Aa)";
      case "":
        return "empty";
      default:
        return "other";
    }
  }

  public static void main(String[] args) {
    for (Planet p : Planet.values()) {
      String where;
      switch (p) {
        case MERCURY:
          where = "inner";
          break;
        case EARTH:
          where = "ours";
          break;
        default:
          where = "between";
      }
      System.out.println(p + " " + p.ordinal() + " " + p.name() + " " + p.size + " "
          + p.describe() + " " + where + " " + p.compareTo(Planet.VENUS) + " "
          + (p.getDeclaringClass() == Planet.class) + " " + p.equals(Planet.valueOf(p.name())));
    }
    System.out.println(Planet.valueOf("EARTH").describe() + " " + Empty.values().length + " "
        + Enum.valueOf(Planet.class, "VENUS"));
    try {
      Planet.valueOf("PLUTO");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      Planet.valueOf(null);
    } catch (NullPointerException e) {
      System.out.println(e.getMessage());
    }
    for (String s : new String[] {"Aa", "BB", "", "C"}) {
      System.out.println(s.hashCode() + " " + kind(s));
    }
    Thread.State[] states = Thread.State.values();
    System.out.println(states.length + " " + states[0] + " " + Thread.State.valueOf("TERMINATED"));
  }
}
