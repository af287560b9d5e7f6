package shapes;

// Reads the statics of CV and IV by getstatic, as compiled against their old
// versions; at run time the recompiled versions hold constants.
public class Constants {
  public static void main(String[] args) {
    System.out.println("Z " + CV.Z);
    System.out.println("B " + CV.B);
    System.out.println("C " + (int) CV.C);
    System.out.println("S " + CV.S);
    System.out.println("I " + CV.I);
    System.out.println("J " + CV.J);
    System.out.println("F " + CV.F);
    System.out.println("D " + CV.D);
    System.out.println("T " + CV.T);
    System.out.println("MIN " + CV.MIN + " MAX " + CV.MAX);
    System.out.println("NAN " + CV.NAN + " NEGATIVE_ZERO " + CV.NEGATIVE_ZERO);
    System.out.println("counted " + CV.counted + " ref " + CV.ref);
    System.out.println("IV " + IV.I + " " + IV.J + " " + IV.C + " " + IV.D + " " + IV.T);
  }
}
