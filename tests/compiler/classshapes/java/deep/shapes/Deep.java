package shapes;

// Classes seven to nine levels deep: their descriptors hold the ancestors of
// levels 7 and beyond in a part of 8-byte words apart from the inline
// display. B7 alone of its chain has a method with a string literal (as do
// B8 and B9), which puts parts of other lengths before that part.
public class Deep {
  public static void main(String[] args) {
    Object[] all = {new B1(), new B6(), new B7(), new B8(), new B9(), "none"};
    for (Object o : all) {
      StringBuilder line = new StringBuilder(o.getClass().getSimpleName());
      line.append(' ').append(o instanceof B1).append(' ').append(o instanceof B6);
      line.append(' ').append(o instanceof B7).append(' ').append(o instanceof B8);
      line.append(' ').append(o instanceof B9);
      if (o instanceof B7) line.append(' ').append(((B7) o).s());
      System.out.println(line);
    }
    Object[] nines = new B9[2];
    System.out.println((nines instanceof B7[]) + " " + (nines instanceof B8[]));
    Object[] sevens = new B7[1];
    System.out.println((sevens instanceof B9[]) + " " + (sevens instanceof B6[]));
    try {
      B8 wrong = (B8) (Object) new B7();
      System.out.println(wrong);
    } catch (ClassCastException e) {
      System.out.println("ClassCastException");
    }
  }
}

class B1 {}

class B2 extends B1 {}

class B3 extends B2 {}

class B4 extends B3 {}

class B5 extends B4 {}

class B6 extends B5 {}

class B7 extends B6 {
  String s() {
    return "x";
  }
}

class B8 extends B7 {
  String s() {
    return "eight";
  }
}

class B9 extends B8 {
  String s() {
    return "nine" + super.s();
  }
}
