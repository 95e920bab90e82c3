using System.Collections;

namespace KorvaEngine
{
    public partial class MonoBehaviour
    {
        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto(routine);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }
    }

    // Hands the frame's mouse state to the scripts under the mouse. Nothing
    // can be hit yet: GUI elements and colliders report their hits here once
    // they exist.
    internal static class SendMouseEvents
    {
        static void DoSendMouseEvents()
        {
        }
    }
}
