// Its copies give fieldA or methodA a name the format forbids.
public class Members {
    static int fieldA;

    static void methodA() {
    }

    public static void main(String[] args) {
        System.out.println("Members ran");
    }
}
