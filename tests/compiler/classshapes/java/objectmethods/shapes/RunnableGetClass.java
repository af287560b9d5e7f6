package shapes;

// invokeinterface java/lang/Runnable.getClass (getClazz in the source, renamed
// in the class file): Object's final method.
public class RunnableGetClass {
  public static void main(String[] args) {
    System.out.println(Receivers.task().getClazz().getName());
    System.out.println(Receivers.plain().getClazz() == Receivers.plain().getClass());
  }
}
