// Its copies name Runnable twice among their interfaces.
public class Twice implements Runnable, Cloneable {
    public void run() {
    }

    public static void main(String[] args) {
        System.out.println("Twice ran");
    }
}
