package java.lang.invoke;

// A stand-in with the field whose offset the compiler arguments carry.
public abstract class MethodHandle {
    LambdaForm form;
}
