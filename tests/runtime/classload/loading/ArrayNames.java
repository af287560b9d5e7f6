import java.io.BufferedReader;
import java.io.InputStreamReader;

// For each line of standard input, a class name: what Class.forName(name,
// false, the system loader) answers, as "OK <getName()>" or the simple name
// of the exception's class.
public class ArrayNames {
    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
        ClassLoader loader = ClassLoader.getSystemClassLoader();
        StringBuilder out = new StringBuilder();
        for (String line; (line = in.readLine()) != null;) {
            try {
                String name = Class.forName(line, false, loader).getName();
                out.append("OK ").append(name);
            } catch (Throwable t) {
                out.append(t.getClass().getSimpleName());
            }
            out.append('\n');
        }
        System.out.print(out);
    }
}
