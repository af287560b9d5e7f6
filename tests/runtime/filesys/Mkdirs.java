// Prints, for each argument in order, what java.io.File.mkdirs answers for it.
public class Mkdirs {
    public static void main(String[] args) {
        for (String a : args) {
            System.out.println(new java.io.File(a).mkdirs());
        }
    }
}
