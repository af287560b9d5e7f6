package java.lang.invoke;

// A stand-in with the field whose offset the compiler arguments carry, after
// another one.
class LambdaForm {
    int arity;
    MemberName vmentry;
}
